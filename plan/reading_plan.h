// The reading commands' plan: which members e (x), t, p and s take, and what each does with a
// member, decided from its header alone. The command's walk asks it once for each member, on
// the main thread, counting the selection; the helpers that melt ahead ask it the very same
// about the members to come, without counting. What depends on the disk at the time (what
// stands at e's output, the questions, the creation of the file) is the file sink's, checked
// when the command is at the member.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "format/member_header.h"

enum class ReadingCommand { extract, test, print, selfExtractor };

// What the command does with a member it takes, in the order the rules are checked.
enum class MemberFate {
    skippedUnsafeName,     // e: the stored name could reach outside the target, or names no file
    skippedMethod,         // an unknown method; for s also one its stubs cannot unpack
    skippedNoCrc,          // t: nothing to check the data against
    decoded,               // a packed method
    copied,                // stored (s: every member it converts), the data only copied
};

struct PlannedMember {
    MemberFate fate = MemberFate::decoded;
    std::string outputPath;  // e: where the member goes, as a DOS path below the target
};

class ReadingPlan {
public:
    // Takes the switches and the home directory of the command line as they are now.
    explicit ReadingPlan(ReadingCommand command);

    ReadingCommand command() const { return command_; }
    // e's target directory: the home directory, else the current one.
    const std::string& target() const { return target_; }

    // The member of this header, as the command takes it: nothing when the command line
    // selects it not; every pattern that selects it counts it.
    std::optional<PlannedMember> take(const MemberHeader& header) const;
    // The same decision without counting, for a walk ahead of the command's own (any thread).
    std::optional<PlannedMember> foresee(const MemberHeader& header) const;
    // Whether a helper may melt the member ahead: it is decoded, and has something in it.
    static bool worthMeltingAhead(const PlannedMember& member, const MemberHeader& header);

    // e: the output path of a stored name below the target, or nothing when it is unsafe.
    std::optional<std::string> outputPathOf(std::string_view stored) const;

private:
    PlannedMember decide(const MemberHeader& header) const;

    const ReadingCommand command_;
    const std::string target_;
    const bool fullPaths_;       // switch x: the stored directories are kept
    const bool lowercaseNames_;
};
