#include "ops/update.h"

#include <string>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "engine/engine_io.h"
#include "engine/freeze.h"
#include "format/member_header.h"
#include "format/selection.h"
#include "ahead/command_coder.h"
#include "ahead/freeze_ahead.h"
#include "plan/freeze_plan.h"
#include "ops/progress.h"
#include "ops/rewrite.h"
#include "platform/file.h"
#include "platform/helper_files.h"
#include "platform/path.h"

namespace {

platform::Stream memberFile;     // the file being added
platform::FileFacts memberFacts;  // and what it was when it was opened

// Whether the open file can be a member under the stored name. What a member header cannot
// hold is left out with a notice, before the file is written anywhere, and the run goes on.
bool storable(std::string_view path, std::string_view storedName) {
    SkipReason reason = SkipReason::nameTooLong;
    if (storedName.size() <= maxStoredNameLength) {
        if (memberFacts.size < memberSizeLimit) return true;
        reason = SkipReason::fileTooLarge;
    }
    reportSkipped(reason, platform::hostPath(path));
    return false;
}

// Takes down what the file just opened as memberFile is: the member holds at most its length
// now, and what differs later is a change made while the command ran.
void noteOpened(std::string_view path) {
    if (platform::fileFacts(memberFile.handle(), memberFacts) != platform::Status::ok) fatalError(errCannotRead, path);
}

// The attribute word of the file just opened as memberFile, from what noteOpened took down.
uint16_t openedAttributes(std::string_view path) {
    return platform::regularFileAttributes(memberFacts.readOnly, platform::hostPath(path));
}

// A file that changed while it was read (its length or time differ from the open's, or it
// ended before its length then) went in as it was read: the user is told, and of a file that
// shrank, how much of it the member holds.
void reportIfChanged(std::string_view path) {
    platform::FileFacts now;
    if (platform::fileFacts(memberFile.handle(), now) != platform::Status::ok) fatalError(errCannotRead, path);
    const uint32_t frozenSize = commandCoder().EngineIo.frozenSize;
    if (static_cast<int64_t>(frozenSize) < memberFacts.size)
        reportShrank(platform::hostPath(path), frozenSize);
    else if (!(now == memberFacts))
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

// The old archive keeps its name during the update (the backup is a second link to it): a
// member's file that is the archive itself (by the identity noteOpened took) is no newer file
// of the member.
bool isOldArchive() {
    const platform::Stream* archive = FileState.archiveStream;
    uint64_t device = 0, inode = 0;
    return archive && platform::fileIdentity(archive->handle(), device, inode) == platform::Status::ok &&
           memberFacts.device == device && memberFacts.inode == inode;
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

}  // namespace

bool openCollected(CollectedFile& file) {
    const std::string path(file.fullPath());
    FileState.readingName = path;
    // DOS could read every file it found: one that the host's permissions keep from being
    // read is left out like a file that the archive cannot hold.
    const platform::Status opened = platform::Stream::open(path, platform::OpenMode::read, memberFile);
    if (opened == platform::Status::accessDenied) {
        reportSkipped(SkipReason::permissionDenied, platform::hostPath(path));
        file.leftOut = true;
        return false;
    }
    if (opened != platform::Status::ok) fatalError(errCannotRead, path);
    trackMemberStream(&memberFile);
    noteOpened(path);
    file.opened = memberFacts;
    if (!storable(path, file.storedName())) {
        memberFile.close();
        file.leftOut = true;
        return false;
    }
    initHeader(file.storedName(), openedAttributes(path), memberFacts, newHeader);
    return true;
}

void freezeFile(std::string_view path) {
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
    if (!writeFrozenAhead(path, memberFile, newHeader.originalSize())) {
        memberFile.setBufferSize(platform::Stream::defaultBufferSize);
        io.input = FileState.memberStream;
        io.output = FileState.tempArchiveStream;
        io.crc = 0;
        io.inputLimit = static_cast<uint32_t>(memberFacts.size);
        freezeMember(coder);
    }
    finishHeader(newHeader, coder);
    checkMemberEnd(newHeader);

    closeProgress();
    const uint32_t ratio = compressionRatio(newHeader.packedSize(), newHeader.originalSize());
    printOutput(textf(textOf(textFrozen), ratio / 10));
    reportIfChanged(path);
}

uint32_t mergeMembers() {
    uint32_t count = 0;
    std::vector<CollectedFile>& files = Collection.files;
    std::size_t nextFile = 0;
    const CollectedFile* entry = nullptr;
    // The next collected file that can be a member, opened; none at the end of the list.
    auto takeNextFile = [&] {
        entry = nullptr;
        while (!entry && nextFile < files.size()) {
            CollectedFile& file = files[nextFile++];
            if (openCollected(file)) entry = &file;
        }
    };

    const FreezingAhead ahead(planMerge);
    bool haveMember = readOldMember();
    takeNextFile();
    for (;;) {
        int c = 0;
        if (!entry && !haveMember) return count;
        if (!entry)
            c = 1;
        else if (!haveMember)
            c = -1;
        else
            c = compareCollected(entry->bareName(), bareName, entry->storedName(), memberName);
        const bool sameName = c == 0;
        if (sameName) c = SwitchFlags.flagC || memberTime(oldHeader) < memberTime(newHeader) ? -1 : 1;

        if (c < 0) {  // the file goes in
            if (sameName) {
                skipOldMember();
                haveMember = readOldMember();
            }
            freezeFile(entry->fullPath());
            memberFile.close();
            ++count;
            takeNextFile();
        } else {  // the old member goes in
            if (sameName) {
                memberFile.close();
                takeNextFile();
            }
            copyMember();
            haveMember = readOldMember();
        }
    }
}

void updateArchive() {
    const bool hadArchive = probeArchive();
    if (hadArchive) renameToBackup();
    collectFiles();
    if (Collection.collectedTotal == 0) fatalError(errFileNotFound);
    printNotice(textOf(hadArchive ? textRewritingArchive : textCreatingArchive), CommandLine.archiveName);
    createTempArchive();
    const uint32_t count = mergeMembers();
    commitArchive(count);
    if (CommandLine.commandLetter == 'M') deleteMovedFiles();
    releaseCollected();
}

namespace {

// Opens the file of a member for f: false when there is none or it cannot be opened (a
// directory, a file that permissions keep from being read), so the member stays as it is. Any
// other failure (an I/O error) is no such case, and the member must not be silently left stale.
bool openMemberFile(const std::string& path) {
    const platform::Status opened = platform::Stream::open(path, platform::OpenMode::read, memberFile);
    if (opened == platform::Status::notFound || opened == platform::Status::accessDenied) return false;
    if (opened != platform::Status::ok) fatalError(errCannotRead, path);
    return true;
}

}  // namespace

void freshenArchive() {
    openForUpdate();
    printNotice(textOf(textFreshening), CommandLine.archiveName);
    renameToBackup();
    createTempArchive();
    uint32_t count = 0;
    const std::string home = CommandLine.homeDirectory.value_or("");
    const FreezingAhead ahead(planFreshen);
    while (readOldMember()) {
        bool opened = false;
        bool replace = false;
        const std::string path = home + memberName;
        // The update's own backup and temporary archive are never taken as a member's file.
        if (matchMember(memberName) && !isTemporaryOfUpdate(memberName) && openMemberFile(path)) {
            opened = true;
            trackMemberStream(&memberFile);
            noteOpened(path);
            initHeader(memberName, openedAttributes(path), memberFacts, newHeader);
            replace = (SwitchFlags.flagC || memberTime(oldHeader) < memberTime(newHeader)) && !isOldArchive();
            if (replace) replace = storable(path, memberName);
        }
        if (replace) {
            freezeFile(path);
            ++count;
            skipOldMember();
        } else {
            copyMember();
        }
        if (opened) memberFile.close();
    }
    commitArchive(count);
}

namespace {

// Why a stored file could not be deleted.
KeptReason refusedDeletion(const CollectedFile& file, platform::Status deleted) {
    if (deleted != platform::Status::accessDenied) return KeptReason::deleteFailed;
    return file.opened.readOnly ? KeptReason::readOnly : KeptReason::permissionDenied;
}

}  // namespace

void deleteMovedFiles() {
    for (const CollectedFile& file : Collection.files) {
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
