/*
 * Decides, before anything is written, what becomes of each old archive member and each candidate
 * file, as an ordered list of steps. The old members come from a walk over the backup's headers.
 * One planner merges them with a sorted list of collected files; the other looks up the file
 * belonging to each selected member. Both share the same time stamp and header limit rules, and
 * both count their freeze steps. The merge relies on its two inputs being in the same order.
 */
#include "plan/update_plan.h"

#include "core/messages.h"
#include "core/records.h"
#include "format/member_header.h"
#include "format/selection.h"
#include "platform/directory.h"
#include "platform/file.h"

// The view points into storedName, so it is valid only while this member lives unchanged.
std::string_view OldMember::bareName() const {
    const std::string_view name = storedName;
    return name.substr(namePartStart(name));
}

// With the date in the high 16 bits, a plain integer comparison is chronological: date 0x5821 and
// time 0x6000 give 0x58216000. Equal stamps do not replace unless flagC is set.
bool fileReplacesMember(uint32_t memberTime, platform::DosStamp fileStamp) {
    const uint32_t fileTime = static_cast<uint32_t>(fileStamp.date) << 16 | fileStamp.time;
    return SwitchFlags.flagC || memberTime < fileTime;
}

// The name is checked first, so a file failing both tests reports nameTooLong. A size of
// 4294967295 still passes; 4294967296 does not.
std::optional<SkipReason> headerCannotHold(std::string_view storedName, uint64_t size) {
    if (storedName.size() > maxStoredNameLength) return SkipReason::nameTooLong;
    if (size >= static_cast<uint64_t>(memberSizeLimit)) return SkipReason::fileTooLarge;
    return std::nullopt;
}

bool freshened(std::string_view storedName) { return matchMember(storedName) && !isTemporaryOfUpdate(storedName); }

std::vector<OldMember> readOldMembers(platform::Stream& backup, const std::string& backupName) {
    std::vector<OldMember> members;
    MemberHeader header;
    while (readHeaderOnly(backup, header)) {
        members.push_back({std::string(storedNameOf(header)), memberTime(header)});
        if (!backup.seekBy(header.packedSize())) fatalError(errCannotRead, backupName);
    }
    // The loop also stops on a failed read, which would otherwise pass for the end of the members
    // and give a plan that lacks the rest.
    if (backup.readFailed()) fatalError(errCannotRead, backupName);
    return members;
}

namespace {

// Most members are small: a read-ahead of many of them lets the walk step over their data
// without a system call, where the stream's own buffer costs a seek and a read per member.
constexpr std::size_t walkBufferSize = 64 * 1024;

}  // namespace

std::vector<OldMember> readBackupMembers() {
    const std::string& name = FileState.backupName;
    if (name.empty()) return {};
    platform::Stream backup;
    if (platform::Stream::open(name, platform::OpenMode::read, backup) != platform::Status::ok)
        fatalError(errCannotRead, name);
    backup.setBufferSize(walkBufferSize);
    return readOldMembers(backup, name);
}

namespace {

UpdateStep fileStep(StepKind kind, std::size_t index, const CollectedFile& file) {
    UpdateStep step;
    step.kind = kind;
    step.file = index;
    // A kept file is not opened, so its step carries only the index.
    if (kind != StepKind::keep) step.path = file.fullPath();
    return step;
}

}  // namespace

// Two cursors advance in step: old A, C with files B and a newer C give copy A, freeze B, freeze C
// with replaces set, so freezeSteps is 2.
UpdatePlan planMerge(const std::vector<OldMember>& old, const std::vector<CollectedFile>& files) {
    UpdatePlan plan;
    std::size_t member = 0, next = 0;
    // Past the files that cannot be members: they are never compared with the old members.
    auto passLeftOut = [&] {
        for (; next < files.size(); ++next) {
            const std::optional<SkipReason> reason = headerCannotHold(files[next].storedName(), files[next].size);
            if (!reason) return;
            UpdateStep step = fileStep(StepKind::leaveOut, next, files[next]);
            step.reason = *reason;
            // An old member of the same name is not consumed here; the merge later gives it a copy
            // step of its own.
            plan.steps.push_back(std::move(step));
        }
    };
    // Needed before the first comparison and after each file taken, so that files[next] is either
    // a possible member or past the end.
    passLeftOut();
    while (member < old.size() || next < files.size()) {
        int c = 0;
        // An exhausted side must be ruled out before compareCollected indexes both lists.
        if (next == files.size())
            c = 1;
        else if (member == old.size())
            c = -1;
        else
            c = compareCollected(files[next].bareName(), old[member].bareName(), files[next].storedName(),
                                 old[member].storedName);
        if (c > 0) {
            // A default step is a copy.
            plan.steps.push_back({});
            ++member;
            continue;
        }
        const CollectedFile& file = files[next];
        StepKind kind = StepKind::freeze;
        if (c == 0) {
            if (!fileReplacesMember(old[member].time, file.stamp)) kind = StepKind::keep;
            ++member;
        }
        UpdateStep step = fileStep(kind, next, file);
        step.replaces = c == 0 && kind == StepKind::freeze;
        plan.steps.push_back(std::move(step));
        ++next;
        passLeftOut();
    }
    for (const UpdateStep& step : plan.steps) plan.freezeSteps += step.kind == StepKind::freeze;
    return plan;
}

// No entry, a refused one and a directory all give nothing, which leaves the member a plain copy
// in planFreshen.
std::optional<FoundEntry> lookUpMemberFile(std::string_view path) {
    platform::DirEntry found;
    const platform::Status status = platform::findEntry(path, found);
    if (status == platform::Status::notFound || status == platform::Status::accessDenied) return std::nullopt;
    if (status != platform::Status::ok) fatalError(errCannotRead, path);
    if (found.attributes & platform::attrDirectory) return std::nullopt;
    return FoundEntry{found.name, found.attributes, found.stamp, found.size, found.device, found.inode};
}

// Without an identity, planFreshen's comparison is false for every file, so none is taken for the
// archive.
std::optional<platform::FileId> oldArchiveIdentity() {
    platform::FileId identity;
    const platform::Stream* archive = FileState.archiveStream;
    if (!archive || !archive->isOpen() || platform::fileIdentity(archive->handle(), identity) != platform::Status::ok)
        return std::nullopt;
    return identity;
}

// Yields exactly one step per old member, in the same order; step.file stays 0, as there is no
// collected list to index.
UpdatePlan planFreshen(const std::vector<OldMember>& old, const std::string& home, const MemberFileLookUp& lookUp,
                       std::optional<platform::FileId> archive) {
    UpdatePlan plan;
    for (const OldMember& member : old) {
        UpdateStep step;
        if (freshened(member.storedName)) {
            // Joined without a separator, so home must be empty or end in one.
            std::string path = home + member.storedName;
            const std::optional<FoundEntry> file = lookUp(path);
            const bool isArchive = file && archive == platform::FileId{file->device, file->inode};
            if (file && !isArchive) {
                step.kind = StepKind::keep;
                if (fileReplacesMember(member.time, file->stamp)) {
                    const std::optional<SkipReason> reason = headerCannotHold(member.storedName, file->size);
                    step.kind = reason ? StepKind::leaveOut : StepKind::freeze;
                    // The fallback value only fills the field; reason has meaning for leaveOut
                    // alone.
                    step.reason = reason.value_or(SkipReason{});
                    step.replaces = true;
                    step.path = std::move(path);
                }
            }
        }
        plan.freezeSteps += step.kind == StepKind::freeze;
        plan.steps.push_back(std::move(step));
    }
    return plan;
}
