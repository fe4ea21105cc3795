// What a, u, m and f do with each member, decided once before the command's own walk: the
// merge of the collected files with the old members (a, u, m), or the walk of the old members
// (f), over a header-only reading of the backup and the files' facts as the directory search
// found them. The command carries the steps out in order (ops/update.cpp), and the helpers
// freeze the files of the freeze steps ahead of it (ahead/freeze_ahead.h): one decision for
// every thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/names.h"
#include "plan/collect.h"
#include "platform/file.h"
#include "platform/stream.h"

// Member sizes are 32-bit: a file of 4 GiB or more cannot be a member.
inline constexpr int64_t memberSizeLimit = int64_t{1} << 32;

// An old member as the plan needs it: its stored name and time stamp.
struct OldMember {
    std::string storedName;
    uint32_t time = 0;

    std::string_view bareName() const;
};

enum class StepKind {
    copy,      // the old member goes in unchanged
    freeze,    // the file goes in, in place of the old member of its name when `replaces`
    keep,      // the old member goes in over a same-named file that is not newer
    leaveOut,  // the file cannot be a member: a notice, and (f) the old member goes in
};

struct UpdateStep {
    StepKind kind = StepKind::copy;
    bool replaces = false;         // freeze: an old member of the file's name goes
    std::size_t file = 0;          // a, u, m: the collected file (freeze, keep, leaveOut)
    std::string path;              // the file's path to open (freeze, leaveOut)
    SkipReason reason{};           // leaveOut: what the header cannot hold

    bool hasFile() const { return kind != StepKind::copy; }
};

struct UpdatePlan {
    std::vector<UpdateStep> steps;  // in member order
    std::size_t freezeSteps = 0;
};

// The rules, each asked once per member by the plan.
// Without switch c a file replaces a member of its name only when it is newer.
bool fileReplacesMember(uint32_t memberTime, platform::DosStamp fileStamp);
// What keeps a file of this stored name and size out of a member header, if anything.
std::optional<SkipReason> headerCannotHold(std::string_view storedName, uint64_t size);
// f: the members whose files it looks at: selected (and counted for the pattern), never one
// of the update's own backup and temporary archive.
bool freshened(std::string_view storedName);

// The old members of the backup, read from its start by their headers alone. A read error is
// the backup's fatal read error; a header that is not one ends the walk (the command's own
// walk meets it and reports it).
std::vector<OldMember> readOldMembers(platform::Stream& backup, const std::string& backupName);
// The same for the update's backup, FileState.backupName (none without one).
std::vector<OldMember> readBackupMembers();

// a, u, m: the collected files, in compareCollected order, merged with the old members.
UpdatePlan planMerge(const std::vector<OldMember>& old, const std::vector<CollectedFile>& files);

// What f needs to know of a member's file: its entry, as the open would reach it, or none
// when there is no file to open there.
using MemberFileLookUp = std::function<std::optional<FoundEntry>(std::string_view path)>;
// The entry at path on disk: none for no entry or one the user may not look at, as for the
// open; any other failure is the file's fatal read error.
std::optional<FoundEntry> lookUpMemberFile(std::string_view path);
// The old archive by device and inode: the member's file that is the archive itself is no
// newer file of the member.
std::optional<platform::FileId> oldArchiveIdentity();

// f: each old member freshened from the file of its name under home.
UpdatePlan planFreshen(const std::vector<OldMember>& old, const std::string& home, const MemberFileLookUp& lookUp,
                       std::optional<platform::FileId> archive);
