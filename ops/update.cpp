#include "ops/update.h"

#include <cassert>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "engine/engine_io.h"
#include "engine/freeze.h"
#include "format/member_header.h"
#include "ahead/command_coder.h"
#include "ahead/freeze_ahead.h"
#include "plan/update_plan.h"
#include "ops/progress.h"
#include "ops/rewrite.h"
#include "platform/file.h"
#include "platform/helper_files.h"
#include "platform/path.h"

namespace {

// One run of a, u, m or f carrying out its plan, and the file it is adding.
class UpdateRun {
public:
    explicit UpdateRun(UpdatePlan plan, const std::set<std::string>* dropped = nullptr)
        : plan_(std::move(plan)), dropped_(dropped) {}
    // The fatal-error clean-up closes the member stream: none once the run is gone.
    ~UpdateRun() {
        if (FileState.memberStream == &memberFile_) trackMemberStream(nullptr);
    }
    UpdateRun(const UpdateRun&) = delete;
    UpdateRun& operator=(const UpdateRun&) = delete;

    // a, u, m: the collected files merged with the old members; the number of files frozen.
    uint32_t merge(std::vector<CollectedFile>& files);
    // f: the old members, each replaced by its file where the plan says; the number replaced.
    uint32_t freshen();

private:
    bool openCollected(CollectedFile& file, const UpdateStep& step);
    bool openMemberFile(const std::string& path);
    bool fitsMember(std::string_view path, const UpdateStep& step);
    void lookAtKeptFile(CollectedFile& file);
    void noteOpened(std::string_view path);
    uint16_t openedAttributes(std::string_view path);
    void freezeFile(FreezingAhead& ahead, std::size_t step, std::string_view path);
    void reportIfChanged(std::string_view path);

    const UpdatePlan plan_;
    const std::set<std::string>* dropped_;  // the stored names of old members left out, if any
    platform::Stream memberFile_;     // the file being added
    platform::FileFacts memberFacts_;  // and what it was when it was opened
};

// Whether the file just opened can be the member the plan makes of it. A file the plan leaves
// out (what a member header cannot hold) gets its notice here, where it was opened, before it
// is written anywhere, and so does one grown past a member's size since the plan saw it.
bool UpdateRun::fitsMember(std::string_view path, const UpdateStep& step) {
    std::optional<SkipReason> reason;
    if (step.kind == StepKind::leaveOut)
        reason = step.reason;
    else if (memberFacts_.size >= memberSizeLimit)
        reason = SkipReason::fileTooLarge;
    if (!reason) return true;
    reportSkipped(*reason, platform::hostPath(path));
    return false;
}

// Takes down what the file just opened as memberFile_ is: the member holds at most its length
// now, and what differs later is a change made while the command ran.
void UpdateRun::noteOpened(std::string_view path) {
    trackMemberStream(&memberFile_);
    if (platform::fileFacts(memberFile_.handle(), memberFacts_) != platform::Status::ok)
        fatalError(errCannotRead, path);
}

// The attribute word of the file just opened, from what noteOpened took down.
uint16_t UpdateRun::openedAttributes(std::string_view path) {
    return platform::regularFileAttributes(memberFacts_.readOnly, platform::hostPath(path));
}

// A file that changed while it was read (its length or time differ from the open's, or it
// ended before its length then) went in as it was read: the user is told, and of a file that
// shrank, how much of it the member holds.
void UpdateRun::reportIfChanged(std::string_view path) {
    platform::FileFacts now;
    if (platform::fileFacts(memberFile_.handle(), now) != platform::Status::ok) fatalError(errCannotRead, path);
    const uint32_t frozenSize = commandCoder().EngineIo.frozenSize;
    if (static_cast<int64_t>(frozenSize) < memberFacts_.size)
        reportShrank(platform::hostPath(path), frozenSize);
    else if (!(now == memberFacts_))
        reportChanged(platform::hostPath(path));
}

// What became of a collected file since the update opened it: command m deletes it only as
// the update saw it, not changed since nor another file now under its name.
enum class SinceOpened { unchanged, changed, gone };

SinceOpened sinceOpened(const CollectedFile& file) {
    const std::string path(file.fullPath());
    platform::Stream stream;
    const platform::Status opened = platform::Stream::open(path, platform::OpenMode::read, stream);
    if (opened == platform::Status::notFound) return SinceOpened::gone;
    if (opened != platform::Status::ok) failedLookUp(opened, path);
    platform::FileFacts now;
    if (platform::fileFacts(stream.handle(), now) != platform::Status::ok) fatalError(errCannotRead, path);
    return now == file.opened ? SinceOpened::unchanged : SinceOpened::changed;
}

// a, u and m: opens an existing archive for the update; true when there is one. When there
// is none, makes sure that it can be created.
bool probeArchive() {
    const std::string& name = CommandLine.archiveName;
    const platform::Status opened = openArchiveForUpdate();
    if (opened == platform::Status::ok) return true;
    if (opened == platform::Status::accessDenied) fatalError(errReadOnly, name);
    // Asked without making a file: a probe file at the archive's name would be left there by a
    // kill, and one that cannot be deleted again would stand in for the archive. A file there
    // that could not be opened is not ours to replace.
    const platform::Status creatable = platform::checkCreatable(name);
    if (creatable == platform::Status::accessDenied) fatalError(errReadOnly, name);
    if (creatable != platform::Status::ok) fatalError(errCannotCreateArchive, name);
    return false;
}

bool UpdateRun::openCollected(CollectedFile& file, const UpdateStep& step) {
    const std::string path(file.fullPath());
    FileState.readingName = path;
    // DOS could read every file it found: one that the host's permissions keep from being
    // read is left out like a file that the archive cannot hold.
    const platform::Status opened = platform::Stream::open(path, platform::OpenMode::read, memberFile_);
    if (opened == platform::Status::accessDenied) {
        reportSkipped(SkipReason::permissionDenied, platform::hostPath(path));
        file.leftOut = true;
        return false;
    }
    if (opened != platform::Status::ok) fatalError(errCannotRead, path);
    noteOpened(path);
    file.opened = memberFacts_;
    if (!fitsMember(path, step)) {
        memberFile_.close();
        file.leftOut = true;
        return false;
    }
    initHeader(file.storedName(), openedAttributes(path), memberFacts_, newHeader);
    return true;
}

// u: the file of a member it keeps is not read, nor opened: the plan has its time. Only what
// an open would have reported of it is, a file that permissions keep from being read.
void UpdateRun::lookAtKeptFile(CollectedFile& file) {
    const std::string path(file.fullPath());
    FileState.readingName = path;
    const platform::Status readable = platform::checkReadable(path);
    if (readable == platform::Status::accessDenied) {
        reportSkipped(SkipReason::permissionDenied, platform::hostPath(path));
        file.leftOut = true;
    } else if (readable != platform::Status::ok) {
        fatalError(errCannotRead, path);
    }
}

// Writes the open file into the temporary archive as the member of the plan's step (from the
// helper's freeze when it fits), using newHeader: at most the length the file had when it was opened, with a notice when it
// changed while it was read.
void UpdateRun::freezeFile(FreezingAhead& ahead, std::size_t step, std::string_view path) {
    if (memberTime(newHeader) > newestMemberTime) newestMemberTime = memberTime(newHeader);
    printOutput(std::string(path) + " ");
    startProgress(newHeader.originalSize(), textOf(textFreezing));
    writeHeader(newHeader);

    CoderContext& coder = commandCoder();
    EngineIoRecord& io = coder.EngineIo;
    io.remaining = newHeader.originalSize();
    io.packedSize = 0;
    io.crcCopy = false;
    FileState.readingName = std::string(path);
    FileState.writingName = FileState.tempArchiveName;
    if (!ahead.write(step, path, memberFile_, newHeader.originalSize())) {
        memberFile_.setBufferSize(platform::Stream::defaultBufferSize);
        io.input = FileState.memberStream;
        io.output = FileState.tempArchiveStream;
        io.crc = 0;
        io.inputLimit = static_cast<uint32_t>(memberFacts_.size);
        freezeMember(coder);
    }
    finishHeader(newHeader, coder);
    checkMemberEnd(newHeader);

    closeProgress();
    const uint32_t ratio = compressionRatio(newHeader.packedSize(), newHeader.originalSize());
    printOutput(textf(textOf(textFrozen), ratio / 10));
    reportIfChanged(path);
}

uint32_t UpdateRun::merge(std::vector<CollectedFile>& files) {
    const std::vector<UpdateStep>& steps = plan_.steps;
    uint32_t count = 0;
    // The files are opened one ahead of the steps, in order, as the merge meets them: the
    // notices of those that cannot be opened or be members come where they always did.
    std::size_t opened = steps.size();  // the step whose file is open; none at steps.size()
    std::size_t toOpen = 0;
    // m deletes the files it keeps members of, as it opened them; u only looks at them.
    const bool opensKept = CommandLine.commandLetter == 'M';
    auto openNextFile = [&] {
        opened = steps.size();
        while (opened == steps.size() && toOpen < steps.size()) {
            const std::size_t at = toOpen++;
            if (!steps[at].hasFile()) continue;
            if (steps[at].kind == StepKind::keep && !opensKept)
                lookAtKeptFile(files[steps[at].file]);
            else if (openCollected(files[steps[at].file], steps[at]))
                opened = at;
        }
    };
    FreezingAhead ahead(plan_);
    [[maybe_unused]] bool haveMember = readOldMember();
    openNextFile();
    for (std::size_t at = 0; at < steps.size(); ++at) {
        const UpdateStep& step = steps[at];
        if (step.kind == StepKind::leaveOut) continue;
        const bool open = at == opened;
        if (step.kind == StepKind::freeze && open) {
            if (step.replaces) {
                assert(haveMember);
                skipOldMember();
                haveMember = readOldMember();
            }
            freezeFile(ahead, at, files[step.file].fullPath());
            memberFile_.close();
            ++count;
            openNextFile();
            continue;
        }
        // The old member goes in: over a file that is not newer, in place of one the open left
        // out, or on its own.
        if (open) {
            memberFile_.close();
            openNextFile();
        }
        if (step.kind != StepKind::freeze || step.replaces) {
            assert(haveMember);
            if (step.kind == StepKind::copy && dropped_ && dropped_->count(memberName)) {
                skipOldMember();
                ++count;
            } else {
                copyMember();
            }
            haveMember = readOldMember();
        }
    }
    assert(!haveMember && opened == steps.size());
    return count;
}

uint32_t UpdateRun::freshen() {
    uint32_t count = 0;
    FreezingAhead ahead(plan_);
    for (std::size_t at = 0; at < plan_.steps.size(); ++at) {
        [[maybe_unused]] const bool read = readOldMember();
        assert(read);
        const UpdateStep& step = plan_.steps[at];
        bool replace = false;
        const bool opened =
            (step.kind == StepKind::freeze || step.kind == StepKind::leaveOut) && openMemberFile(step.path);
        if (opened) {
            noteOpened(step.path);
            replace = fitsMember(step.path, step);
        }
        if (replace) {
            initHeader(memberName, openedAttributes(step.path), memberFacts_, newHeader);
            freezeFile(ahead, at, step.path);
            ++count;
            skipOldMember();
        } else {
            copyMember();
        }
        if (opened) memberFile_.close();
    }
    // The walk ends where the plan's did, or meets there what ends it.
    [[maybe_unused]] const bool more = readOldMember();
    assert(!more);
    return count;
}

// Opens the file of a member for f: false when there is none or it cannot be opened (a
// file that permissions keep from being read), so the member stays as it is. Any other
// failure (an I/O error) is no such case, and the member must not be silently left stale.
bool UpdateRun::openMemberFile(const std::string& path) {
    const platform::Status opened = platform::Stream::open(path, platform::OpenMode::read, memberFile_);
    if (opened == platform::Status::notFound || opened == platform::Status::accessDenied) return false;
    if (opened != platform::Status::ok) fatalError(errCannotRead, path);
    return true;
}

}  // namespace

namespace {

// The merge of a, u and m once the old archive, if any, has its backup.
void mergeCollected(bool hadArchive, CollectionRecord& collection, const std::set<std::string>& dropped) {
    printNotice(textOf(hadArchive ? textRewritingArchive : textCreatingArchive), CommandLine.archiveName);
    createTempArchive();
    UpdateRun run(planMerge(readBackupMembers(), collection.files), &dropped);
    const uint32_t count = run.merge(collection.files);
    commitArchive(count);
    if (CommandLine.commandLetter == 'M') deleteMovedFiles(collection.files);
}

}  // namespace

void updateArchive() {
    const bool hadArchive = probeArchive();
    if (hadArchive) renameToBackup();
    CollectionRecord collection = collectFiles();
    if (collection.collectedTotal == 0) fatalError(errFileNotFound);
    mergeCollected(hadArchive, collection, {});
}

void updateArchiveWith(CollectionRecord collection, const std::set<std::string>& dropped) {
    const bool hadArchive = probeArchive();
    if (hadArchive) renameToBackup();
    mergeCollected(hadArchive, collection, dropped);
}

void freshenArchive() {
    openForUpdate();
    printNotice(textOf(textFreshening), CommandLine.archiveName);
    renameToBackup();
    createTempArchive();
    UpdateRun run(planFreshen(readBackupMembers(), CommandLine.homeDirectory.value_or(""), lookUpMemberFile,
                              oldArchiveIdentity()));
    commitArchive(run.freshen());
}

namespace {

// Why a stored file could not be deleted.
KeptReason refusedDeletion(const CollectedFile& file, platform::Status deleted) {
    if (deleted != platform::Status::accessDenied) return KeptReason::deleteFailed;
    return file.opened.readOnly ? KeptReason::readOnly : KeptReason::permissionDenied;
}

}  // namespace

void deleteMovedFiles(const std::vector<CollectedFile>& files) {
    for (const CollectedFile& file : files) {
        if (file.leftOut) continue;
        const SinceOpened since = sinceOpened(file);
        if (since == SinceOpened::changed) {
            reportKept(KeptReason::changed, platform::hostPath(file.fullPath()));
        } else if (since == SinceOpened::unchanged) {
            const platform::Status deleted = platform::deleteFile(file.fullPath());
            if (deleted != platform::Status::ok && deleted != platform::Status::notFound)
                reportKept(refusedDeletion(file, deleted), platform::hostPath(file.fullPath()));
        }
    }
}
