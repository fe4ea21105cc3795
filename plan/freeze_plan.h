// Which files a, u, m and f will freeze, and in what order, worked out before the command's
// own walk: the same merge of the collected files with the old members (a, u, m), or the same
// walk of the old members (f), over a second reading of the old archive's headers. It is a
// forecast for freezing ahead: the command's walk still decides every member, and a file the
// forecast got wrong is frozen where the walk meets it, as without helpers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Member sizes are 32-bit: a file of 4 GiB or more cannot be a member. The update leaves it
// out, and nothing freezes it ahead.
inline constexpr int64_t memberSizeLimit = int64_t{1} << 32;

// A file to freeze ahead.
struct PlannedFreeze {
    std::string path;      // as the command passes it to freezeFile
    std::string hostPath;  // where a helper opens it
    // Without switch c a file replaces a member of its name only when it is newer (the
    // member's time stamp); none when it goes in whatever its date.
    std::optional<uint32_t> memberTime;
};

// a, u and m: the collected files that the merge with the old archive will freeze.
std::vector<PlannedFreeze> planMerge();
// f: the files of the selected members that the walk will freeze when they are newer.
std::vector<PlannedFreeze> planFreshen();
