#include "plan/reading_plan.h"

#include "core/names.h"
#include "core/records.h"
#include "format/selection.h"
#include "platform/path.h"

namespace {

// The stored name as a relative path: "/" read as the separator it is on DOS, and leading
// drive prefixes and separators dropped, so that it can only name a place below the target.
std::string relativeName(std::string_view stored) {
    std::string name(stored);
    for (platform::NameCursor c(name); !c.atEnd(); c.next())
        if (c.single() == '/') name[c.position()] = '\\';
    std::size_t start = 0;
    for (;;) {
        if (const std::size_t drive = platform::drivePrefixLength(std::string_view(name).substr(start)); drive > 0)
            start += drive;
        else if (start < name.size() && name[start] == '\\')
            ++start;
        else
            break;
    }
    return name.substr(start);
}

// False for a relative name that could escape the target or names no file: a ".." component,
// an empty component, or a "/" behind a lead byte (the host would take it for a separator).
bool isSafeRelative(std::string_view name) {
    std::size_t start = 0;
    for (platform::NameCursor at(name);; at.next()) {
        if (!at.atEnd() && at.single() != '\\') {
            const std::size_t i = at.position();
            if (platform::isLeadByteOfName(name[i]) && i + 1 < name.size() && name[i + 1] == '/') return false;
            continue;
        }
        const std::string_view component = name.substr(start, at.position() - start);
        if (component.empty() || component == "..") return false;
        if (at.atEnd()) return true;
        start = at.position() + 1;
    }
}

// No decoder knows the method; s's stubs unpack only stored and frozen members.
bool hasUnsupportedMethod(ReadingCommand command, const MemberHeader& header) {
    const int method = methodIndex(header);
    return command == ReadingCommand::selfExtractor ? method < methodStored : method < 0;
}

// t checks the decoded data against the member's CRC; a member without one cannot be tested.
bool cannotBeTested(ReadingCommand command, const MemberHeader& header) {
    return command == ReadingCommand::test && !header.hasCrc();
}

// Frozen and LZ5 data are decoded; stored data (lz4 is stored too) are only copied, and s
// converts every member by copying its packed data.
MemberFate codingOf(ReadingCommand command, const MemberHeader& header) {
    if (command == ReadingCommand::selfExtractor) return MemberFate::copied;
    const int method = methodIndex(header);
    return method == methodFrozen || method == methodLz5 ? MemberFate::decoded : MemberFate::copied;
}

}  // namespace

ReadingPlan::ReadingPlan(ReadingCommand command)
    : command_(command),
      target_(CommandLine.homeDirectory.value_or("")),
      fullPaths_(SwitchFlags.flagX != 0),
      lowercaseNames_(CommandLine.lowercaseNames) {}

std::optional<std::string> ReadingPlan::outputPathOf(std::string_view stored) const {
    std::string relative = relativeName(stored);
    if (!fullPaths_) relative.erase(0, namePartStart(relative));
    if (lowercaseNames_) lowercaseDosName(relative);
    if (!isSafeRelative(relative)) return std::nullopt;
    return target_ + relative;
}

PlannedMember ReadingPlan::decide(const MemberHeader& header) const {
    PlannedMember member;
    if (command_ == ReadingCommand::extract) {
        std::optional<std::string> path = outputPathOf(storedNameOf(header));
        if (!path) return {MemberFate::skippedUnsafeName, {}};
        member.outputPath = std::move(*path);
    }
    if (hasUnsupportedMethod(command_, header))
        member.fate = MemberFate::skippedMethod;
    else if (cannotBeTested(command_, header))
        member.fate = MemberFate::skippedNoCrc;
    else
        member.fate = codingOf(command_, header);
    return member;
}

std::optional<PlannedMember> ReadingPlan::take(const MemberHeader& header) const {
    if (!matchMember(storedNameOf(header))) return std::nullopt;
    return decide(header);
}

std::optional<PlannedMember> ReadingPlan::foresee(const MemberHeader& header) const {
    if (!wouldMatchMember(storedNameOf(header))) return std::nullopt;
    return decide(header);
}

bool ReadingPlan::worthMeltingAhead(const PlannedMember& member, const MemberHeader& header) {
    return member.fate == MemberFate::decoded && header.originalSize() != 0;
}
