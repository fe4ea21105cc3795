#include "ops/file_sink.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "format/member_header.h"
#include "platform/beneath.h"
#include "platform/file.h"
#include "platform/lookup_cache.h"
#include "platform/path.h"

bool FileSink::meltsAhead() const { return SwitchFlags.flagM != 0; }

void FileSink::begin(const ReadingPlan& plan) {
    target_ = plan.target();
    preparedDirectory_.clear();
}

// The plan's rule checked on the host paths that will really be used: the output must lie
// below the target directory, with no ".." among the host components it adds.
bool FileSink::staysInside(const std::string& path) const {
    const std::string hostTarget = platform::hostPath(target_);
    const std::string hostFull = platform::hostPath(path);
    if (hostFull.compare(0, hostTarget.size(), hostTarget) != 0) return false;
    const std::string_view rest = std::string_view(hostFull).substr(hostTarget.size());
    if (hostTarget.empty() && !rest.empty() && rest[0] == '/') return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != '/') continue;
        if (rest.substr(start, i - start) == "..") return false;
        start = i + 1;
    }
    return true;
}

// An unsafe stored name, or directories that would be reached through a symbolic link below
// the target, skip the member.
bool FileSink::settle(const PlannedMember& member) {
    if (member.fate == MemberFate::skippedUnsafeName || !staysInside(member.outputPath) ||
        platform::reachesThroughLink(target_, member.outputPath)) {
        printOutput(textf(textOf(textSkippedUnsafeName), ::shownName(memberName).c_str()));
        CommandLine.exitStatus = 1;
        reportMember(member, MemberOutcome::skippedUnsafeName);
        return false;
    }
    const std::optional<MemberOutcome> skipped = prepareOutput(member.outputPath);
    if (skipped) reportMember(member, *skipped);
    return !skipped;
}

std::string FileSink::shownName(const PlannedMember& member) const { return ::shownName(member.outputPath); }

// A directory made for the output: the part that the home directory gave is spelled as the
// user typed it; the member's own directories keep their stored form.
std::string FileSink::spelledForMaking(const std::string& directory) const {
    const std::size_t typed = std::min(directory.size(), target_.size());
    if (CommandLine.homeSpelling.size() != target_.size() || directory.compare(0, typed, target_, 0, typed) != 0)
        return directory;
    return CommandLine.homeSpelling.substr(0, typed) + directory.substr(typed);
}

bool FileSink::isPreparedDirectory(const std::string& directory) const {
    if (!platform::keepingLookups() || preparedDirectory_.compare(0, directory.size(), directory) != 0) return false;
    return preparedDirectory_.size() == directory.size() || preparedDirectory_[directory.size()] == '\\';
}

void FileSink::notePreparedDirectory(const std::string& path) {
    const std::size_t nameStart = platform::lastComponentStart(path);
    preparedDirectory_ = nameStart > 0 ? path.substr(0, nameStart - 1) : std::string();
}

// Settles the output path of the member: creates missing directories and decides whether an
// existing file may be replaced (asking unless switch m). Why the member is skipped, if it is.
std::optional<MemberOutcome> FileSink::prepareOutput(const std::string& path) {
    std::size_t start = platform::drivePrefixLength(path);
    if (start < path.size() && path[start] == '\\') ++start;

    char answer = SwitchFlags.flagM ? 'Y' : 'N';
    for (std::size_t slash = findChar(path, '\\', start); slash != noPosition; slash = findChar(path, '\\', slash + 1)) {
        const std::string directory = path.substr(0, slash);
        if (isPreparedDirectory(directory)) continue;
        const std::optional<FoundEntry> found = lookUpEntry(directory);
        if (found) {
            if (!(found->attributes & platform::attrDirectory)) fatalError(errCannotMakeDirectory, directory);
            continue;
        }
        if (answer == 'N') {
            printError(textf("'%s' : %s", path.c_str(), FatalError[textMakeDirectoryQuestion]));
            answer = askYesNo();
            if (answer == 'N') return MemberOutcome::skippedAnswer;
        }
        // The home directory's own parts may be reached through links (the user named it);
        // the member's are made beneath it without following one.
        const platform::Status made = slash < target_.size() ? platform::makeDirectory(spelledForMaking(directory))
                                                             : platform::makeDirectoryBeneath(target_, directory);
        if (made != platform::Status::ok) fatalError(errCannotMakeDirectory, directory);
    }
    notePreparedDirectory(path);

    const std::optional<FoundEntry> found = lookUpEntry(path);
    if (!found) return std::nullopt;
    // An existing read-only file is replaced only by a member with exactly its attributes.
    if ((found->attributes & platform::attrReadOnly) && (found->attributes & 0xFF) != oldHeader.attributes()) {
        printError(textf("'%s' %s\n", path.c_str(), FatalError[errReadOnly]));
        CommandLine.exitStatus = 1;
        return MemberOutcome::skippedReadOnly;
    }
    const uint32_t existingTime = static_cast<uint32_t>(found->stamp.date) << 16 | found->stamp.time;
    if (reporter().keepsExistingFiles() || (!SwitchFlags.flagC && existingTime >= memberTime(oldHeader))) {
        printOutput(textf(textOf(textSkippedExisting), path.c_str()));
        return MemberOutcome::skippedExisting;
    }
    if (!SwitchFlags.flagM) {
        printError(textf("'%s' : %s", path.c_str(), FatalError[textOverwriteQuestion]));
        if (askYesNo() == 'N') return MemberOutcome::skippedAnswer;
    }
    platform::setAttributesBeneath(target_, path, platform::attrArchive);
    return std::nullopt;
}

// The member's file is made in its own directory, unnamed (or under a temporary name) until it
// is complete, so that an existing file is replaced only by a complete one. A helper's file of
// the member, made unnamed in that very directory, is such a file already.
bool FileSink::create(const PlannedMember& member) {
    const std::string& path = member.outputPath;
    const AheadFile offered = std::exchange(offered_, {});
    adopted_ = platform::noHandle;
    const std::optional<FoundEntry> existing = lookUpEntry(path);
    if (existing && (existing->attributes & platform::attrDirectory)) return false;
    if (offered.file != platform::noHandle && offered.directory != platform::noHandle &&
        adoptBeside(target_, path, offered.directory, offered.file, outputFile_))
        adopted_ = offered.file;
    else if (writeBeside(target_, path, outputFile_) != platform::Status::ok)
        return false;
    FileState.writingName = path;
    shareDirectoryOf(path);
    return true;
}

// The helpers make the files of the members to come in this one's directory there.
void FileSink::shareDirectoryOf(const std::string& path) {
    if (!ahead_) return;
    const std::string directory = path.substr(0, platform::lastComponentStart(path));
    if (ahead_->knowsDirectory(directory)) return;
    platform::Handle open = platform::noHandle;
    if (platform::openOutputDirectory(target_, path, open) != platform::Status::ok) return;
    ahead_->outputsGoTo(directory, open);
}

platform::Stream& FileSink::start(const PlannedMember& member) {
    printOutput(shownName(member) + " ");
    return outputFile_;
}

// A helper's file of the member's bytes replaces the empty one that create made, where it can
// take the same name, mode and owner; all that finish does then happens to it.
bool FileSink::takeFile(platform::Handle file) { return file == adopted_ || takeOverOutput(file); }

// The complete file takes its place, with the member's time stamp and attributes (over the
// mode of the file it replaces), all set through its own descriptor. A damaged one never
// replaces a file that stands there: it is kept beside it.
std::string FileSink::finish(const PlannedMember& member, bool damaged) {
    const std::string& path = member.outputPath;
    platform::setFileStamp(outputFile_.handle(), {oldHeader.time(), oldHeader.date()});
    std::string kept;
    const platform::Status status = damaged && lookUpEntry(path)
                                        ? keepBeside(target_, path, kept)
                                        : commitBeside(target_, path, oldHeader.attributes());
    if (status != platform::Status::ok) failOutputWrite();
    return kept;
}
