#include "ops/rewrite.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "engine/engine_io.h"
#include "format/member_header.h"
#include "plan/collect.h"
#include "ahead/command_coder.h"
#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/path.h"

uint32_t newestMemberTime = 0;

namespace {

platform::Stream backupFile;  // the old archive: opened for the update, then read as the backup
platform::Stream tempFile;    // the new archive being written
platform::Stream finalFile;   // with switch w: the new archive's copy beside the archive
// The backup's length as it was opened (-1 when unknown): the members that lie wholly before
// it are copied in the kernel.
int64_t backupLength = -1;

// The update's own files are named after the archive: its backup and its new archive beside
// it end so, and a new archive in the work directory carries a tag of this user and the
// archive's directory between the archive's name and the mark.
constexpr const char* backupMark = ".)1(";
constexpr const char* tempMark = ".)2(";
// The bytes of a new archive written between two requests that the host start writing it to
// the disk.
constexpr int64_t writeBackStep = int64_t{4} << 20;
// Symbolic links followed from the archive name before giving up (as the host's ELOOP).
constexpr int longestLinkChain = 40;

// The old archive's permission bits and owners, which the new archive takes.
std::optional<platform::FileAccess> oldAccess;

// The update locks this run holds: on the old archive (another update of it waits), and on
// each new archive file since it was made (another run tells it from a leftover). Held until
// the update ends, or the process does.
platform::Handle archiveLock = platform::noHandle;
std::vector<platform::Handle> heldLocks;

// The old archive's lock goes, and with it the last handle on the old archive.
void releaseArchiveLock() {
    if (archiveLock != platform::noHandle) platform::closeFile(archiveLock);
    archiveLock = platform::noHandle;
}

void releaseLocks() {
    releaseArchiveLock();
    for (const platform::Handle lock : heldLocks) platform::closeFile(lock);
    heldLocks.clear();
}

// The lock of the file just made as stream, held on a handle of its own: it outlives the
// stream's close, up to the rename that puts the file in place and beyond.
void holdLockOf(platform::Stream& stream, const std::string& name) {
    platform::Handle lock = platform::noHandle;
    if (platform::duplicateHandle(stream.handle(), lock) != platform::Status::ok) fatalError(errCannotCreateTemp, name);
    heldLocks.push_back(lock);
    if (platform::lockFile(lock, false) != platform::Status::ok) fatalError(errCannotCreateTemp, name);
}

std::string directoryOf(const std::string& path) {
    std::string directory = path;
    cutToDirectory(directory);
    return directory;
}

std::string archiveBaseName() {
    const std::string& archive = CommandLine.archiveName;
    return archive.substr(namePartStart(archive));
}

// The name of one of the update's files beside the archive.
std::string besideArchive(const char* mark) { return directoryOf(CommandLine.archiveName) + archiveBaseName() + mark; }

// The new archive's name in the work directory: this user's, for this archive.
std::string tempInWorkDirectory() {
    return SwitchFlags.WorkDirectory + archiveBaseName() + "." +
           platform::userDirectoryTag(directoryOf(CommandLine.archiveName)) + tempMark;
}

// The work directory is the archive's own: the new archive is then made beside the archive.
bool workDirectoryIsArchives() {
    uint64_t workDevice = 0, workInode = 0, device = 0, inode = 0;
    return platform::directoryIdentity(SwitchFlags.WorkDirectory, workDevice, workInode) == platform::Status::ok &&
           platform::directoryIdentity(directoryOf(CommandLine.archiveName), device, inode) == platform::Status::ok &&
           workDevice == device && workInode == inode;
}

// There is an old archive: it has a backup, which its members are read from.
bool hasBackup() { return !FileState.backupName.empty(); }

// A file of the update that could not be removed at its end: the update stands, but the
// file (the backup, or an emptied temporary archive) blocks the next update, so it is
// reported and the exit code is 1.
void warnLeftBehind(const char* what, const std::string& name) {
    printError(textf("%s : '%s'\n", what, name.c_str()));
    CommandLine.exitStatus = 1;
}

// Removes the backup, no longer needed once the new archive is in place; reports it when
// that fails.
void removeOldBackup() {
    const std::string backup = FileState.backupName;
    if (removeBackup() != platform::Status::ok) warnLeftBehind(textOf(textCannotRemoveOldArchive), backup);
}

// The update changed nothing: the backup goes, and the old archive stays under its name (a
// renamed backup that cannot go back is an error: the archive would be missing).
void keepOldArchive() {
    const bool linked = FileState.archiveInPlace;
    const std::string backup = FileState.backupName;
    if (restoreBackup(spelledArchiveName()) == platform::Status::ok) return;
    if (!linked) fatalError(errCannotRenameArchive, backup);
    warnLeftBehind(textOf(textCannotRemoveOldArchive), backup);
}

// Removes the temporary archive, which this run made; reports it when that fails.
void removeTempArchive() {
    if (releaseTempArchive() != platform::Status::ok)
        warnLeftBehind(textOf(textCannotRemoveTemp), FileState.tempArchiveName);
}

// The old archive holds more than its walk reaches: a header that failed its checks, or
// data behind the end marker. Replacing it would drop whatever lies there.
[[noreturn]] void badArchive() {
    fatalMessage(textOf(textArchiveNotReadToEnd), CommandLine.archiveName);
}

// The update is over: the backup and the temporary archive are gone, and the old archive's
// stream is no longer the clean-up's.
void endOfUpdate() {
    trackArchiveStream(nullptr);
    releaseLocks();
    oldAccess.reset();
}

// Switch t: the archive file gets newestMemberTime.
void giveNewestMemberTime(platform::Stream& stream) {
    if (!SwitchFlags.flagT) return;
    const platform::DosStamp stamp{static_cast<uint16_t>(newestMemberTime),
                                   static_cast<uint16_t>(newestMemberTime >> 16)};
    platform::setFileStamp(stream.handle(), stamp);
}

// The new archive takes the old one's permission bits and owners, or a new file's mode when
// there was none; given through its descriptor, so that no link put at its name is followed.
void giveArchiveAccess(platform::Stream& stream) {
    const platform::Status given = oldAccess ? platform::giveFileAccess(stream.handle(), *oldAccess)
                                             : platform::giveNewFileMode(stream.handle());
    if (given != platform::Status::ok) fatalError(errCannotWrite, FileState.writingName);
}

// Closes the finished new archive with its bytes on the disk, before any name points at it:
// neither a kill nor a power loss can then leave the archive's name on a half-written file.
// The file was private while it was written; it gets the archive's access. Gives the file's
// identity, which its name must still have when it is put in place.
platform::FileId finishNewArchive(platform::Stream& stream) {
    bool ok = stream.flush();
    giveNewestMemberTime(stream);
    giveArchiveAccess(stream);
    ok = platform::flushToDisk(stream.handle()) == platform::Status::ok && ok;
    platform::FileId written;
    ok = platform::fileIdentity(stream.handle(), written) == platform::Status::ok && ok;
    if (!stream.close() || !ok) fatalError(errCannotWrite, FileState.writingName);
    return written;
}

// Puts the finished file at name in place of the archive, only while name still names the
// file this run wrote. A new archive never replaces one that another run has made meanwhile.
platform::Status replaceArchive(const std::string& name, const platform::FileId& written, bool hadBackup) {
    return platform::replaceFile(name, spelledArchiveName(), &written, !hadBackup);
}

// Another run made the archive while this one made it anew: that archive stays, and this
// run's is removed (its files are all still on the disk).
[[noreturn]] void madeMeanwhile() { fatalMessage(textOf(textUpdateRunning), CommandLine.archiveName); }

// The archive's name holds the new archive: the backup has become a spare.
void afterReplacement(bool hadBackup) {
    archiveReplaced();
    if (hadBackup) removeOldBackup();
}

// The temporary archive lies beside the archive: complete and on the disk, it replaces the
// archive's name in one rename, and only then is the backup removed. At every instant the
// name holds the old archive or the new one.
void commitByRename(bool hadBackup) {
    const std::string temp = FileState.tempArchiveName;
    const platform::FileId written = finishNewArchive(tempFile);
    const platform::Status renamed = replaceArchive(temp, written, hadBackup);
    if (renamed == platform::Status::exists) madeMeanwhile();
    // From here the clean-up must not remove the temporary file: it is the new archive,
    // in place or, when the rename failed, still under its temporary name.
    keepTempArchive();
    if (renamed != platform::Status::ok) fatalMessage(textOf(textTempLeftBehind), temp);
    afterReplacement(hadBackup);
}

// Bytes the old archive takes on its drive: whole clusters.
uint64_t roundUpToClusters(uint64_t bytes, uint64_t clusterBytes) {
    return (bytes + clusterBytes - 1) / clusterBytes * clusterBytes;
}

// The length of the old archive, read through its backup.
uint64_t oldArchiveSize() {
    platform::Stream old;
    if (platform::Stream::open(FileState.backupName, platform::OpenMode::read, old) != platform::Status::ok) return 0;
    const int64_t size = old.size();
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// Both archives do not fit on the drive at once: the old one must go before the copy. So that
// the archive's name never stands empty, it first becomes a symbolic link to the complete new
// archive in the work directory (made at the copy's name, then renamed over the archive), and
// the copy's rename replaces that link at the end.
void pointArchiveAtWorkCopy(const std::string& copy) {
    const std::string& temp = FileState.tempArchiveName;
    giveArchiveAccess(tempFile);
    if (platform::flushToDisk(tempFile.handle()) != platform::Status::ok) fatalError(errCannotWrite, temp);
    platform::FileId link;
    if (platform::makeSymbolicLink(temp, copy, link) != platform::Status::ok)
        fatalError(errCannotCreateArchive, CommandLine.archiveName);
    recordCopy(copy);
    if (platform::replaceFile(copy, spelledArchiveName(), &link) != platform::Status::ok)
        fatalError(errCannotCreateArchive, CommandLine.archiveName);
    recordCopy("");
    // The name holds the new archive now, whose lock a next update waits for: the old one
    // goes, and with it its space.
    archiveReplaced();
    releaseArchiveLock();
    removeOldBackup();
}

// The temporary archive lies in the work directory, possibly on another drive: after a
// free-space check it is copied beside the archive (the copy phase, in which a failure keeps
// it, exit code 3), and that copy replaces the archive's name as on the rename path. The
// complete new archive is at every instant in the work directory or under the archive's name.
void commitByCopy(bool hadBackup) {
    const std::string temp = FileState.tempArchiveName;
    const std::string& archiveName = CommandLine.archiveName;
    // The work directory is the archive's own: the temporary archive already lies beside it.
    if (temp == besideArchive(tempMark)) {
        commitByRename(hadBackup);
        return;
    }
    const std::string copy = besideArchive(tempMark);
    const int64_t total = tempFile.tell();
    if (!tempFile.flush() || !tempFile.seek(0)) fatalError(errCannotWrite, temp);
    FileState.readingName = temp;

    // The room the new archive can have: the free space, and the old archive's clusters once
    // it is gone. When the host cannot tell the free space, the copy goes ahead: a full disk
    // then fails it with the new archive kept.
    bool oldMustGoFirst = false;
    platform::DriveSpace space;
    if (platform::freeSpace(archiveName, space) == platform::Status::ok) {
        const uint64_t needed = static_cast<uint64_t>(total);
        const uint64_t oldRoom = hadBackup ? roundUpToClusters(oldArchiveSize(), space.clusterBytes) : 0;
        if (needed > space.freeBytes + oldRoom) {
            tempFile.close();
            keepTempArchive();  // the new archive stays in the work directory
            fatalError(errTargetDiskFull, temp);
        }
        oldMustGoFirst = hadBackup && needed > space.freeBytes;
    }

    FileState.writingName = archiveName;
    enterCopyPhase();
    if (oldMustGoFirst) pointArchiveAtWorkCopy(copy);
    claimCopy(copy, finalFile);
    holdLockOf(finalFile, copy);
    finalFile.setWriteBackStep(writeBackStep);
    printOutput(textOf(textCopyingToArchive));
    CoderContext& coder = commandCoder();
    coder.EngineIo.crcCopy = false;
    // The counted copy takes 32-bit counts; an archive may be longer than any one member.
    for (int64_t left = total; left > 0;) {
        const uint32_t part = static_cast<uint32_t>(std::min<int64_t>(left, int64_t{1} << 30));
        copyWithCrc(coder, tempFile, finalFile, part);
        left -= part;
    }
    printOutput("\n");
    const platform::FileId written = finishNewArchive(finalFile);
    const platform::Status replaced = replaceArchive(copy, written, hadBackup);
    if (replaced == platform::Status::exists) {
        leaveCopyPhase();
        platform::deleteFile(copy);
        madeMeanwhile();
    }
    if (replaced != platform::Status::ok) fatalError(errCannotCreateArchive, archiveName);
    leaveCopyPhase();
    afterReplacement(hadBackup && !oldMustGoFirst);
    removeTempArchive();
}

}  // namespace


namespace {

// An archive name that is a symbolic link becomes the name of the link's target. An existing
// archive's host spelling becomes the one a new archive file takes.
void followArchiveLink() {
    std::string& name = CommandLine.archiveName;
    bool followed = false;
    for (int hop = 0; hop < longestLinkChain; ++hop) {
        std::string target;
        if (platform::readSymbolicLink(name, target) != platform::Status::ok || target.empty()) break;
        toBackslashes(target);
        name = target[0] == '\\' ? target : directoryOf(name) + target;
        followed = true;
    }
    // The host's own spelling of what exists, the typed one (or the link's) of what does not:
    // an archive keeps its host name through the update, and a new one is named as typed.
    const std::string& spelled = followed ? name : spelledArchiveName();
    if (const auto host = platform::fromHostText(platform::hostPath(spelled))) CommandLine.archiveSpelling = *host;
}

// Takes the update lock of the archive just opened as backupFile, waiting while another update
// of it runs; false when the archive's name no longer names that file (the other update
// replaced or removed it meanwhile), so that the caller opens it again.
bool lockOpenedArchive() {
    releaseLocks();
    if (platform::duplicateHandle(backupFile.handle(), archiveLock) != platform::Status::ok)
        fatalError(errCannotRead, CommandLine.archiveName);
    platform::Status locked = platform::lockFile(archiveLock, false);
    if (locked == platform::Status::exists) {
        printError(textf("%s : '%s'\n", textOf(textWaitingForUpdate), CommandLine.archiveName.c_str()));
        locked = platform::lockFile(archiveLock, true);
    }
    if (locked != platform::Status::ok) fatalError(errCannotRead, CommandLine.archiveName);
    return platform::isSameFile(archiveLock, CommandLine.archiveName);
}

// The files that an interrupted update of this archive left, found all at once before this
// update makes any of its own: they are named, and the update is refused. A new archive of
// another run still being made is no leftover: that run is told apart by its lock.
void refuseLeftovers() {
    const std::string& archive = CommandLine.archiveName;
    std::vector<std::string> found;
    // The archive's name leads to a new archive in a work directory: a copy from there was
    // interrupted after the name had become a link to it.
    if (isTemporaryOfUpdate(archive)) {
        if (platform::lockedByAnotherRun(archive)) fatalMessage(textOf(textUpdateRunning), archive);
        found.push_back(archive);
    }
    std::vector<std::string> candidates{besideArchive(backupMark), besideArchive(tempMark)};
    if (SwitchFlags.flagW) candidates.push_back(tempInWorkDirectory());
    for (const std::string& name : candidates) {
        if (platform::checkCreatable(name) != platform::Status::exists) continue;
        if (name != candidates.front() && platform::lockedByAnotherRun(name))
            fatalMessage(textOf(textUpdateRunning), archive);
        found.push_back(name);
    }
    if (found.empty()) return;
    printError("\n");
    for (const std::string& name : found)
        printError(textf("%s : '%s'\n", textOf(textLeftByInterruptedUpdate), name.c_str()));
    fatalMessage(textOf(textLeftoversInTheWay), archive);
}

}  // namespace

void resetRewrite() {
    releaseLocks();
    oldAccess.reset();
    backupFile = platform::Stream();
    tempFile = platform::Stream();
    finalFile = platform::Stream();
    backupLength = -1;
    newestMemberTime = 0;
}

platform::Status openArchiveForUpdate() {
    followArchiveLink();
    platform::Status opened;
    do {
        FileState.readingName = CommandLine.archiveName;
        opened = platform::Stream::open(CommandLine.archiveName, platform::OpenMode::readWrite, backupFile);
    } while (opened == platform::Status::ok && !lockOpenedArchive());
    if (opened == platform::Status::ok) trackArchiveStream(&backupFile);
    refuseLeftovers();
    return opened;
}

void openForUpdate() {
    const platform::Status opened = openArchiveForUpdate();
    if (opened == platform::Status::accessDenied) fatalError(errReadOnly, CommandLine.archiveName);
    if (opened != platform::Status::ok) fatalError(errArchiveNotFound, CommandLine.archiveName);
}

void renameToBackup() {
    // The lock is held on a handle of its own: the probe's stream can go.
    if (platform::fileAccess(backupFile.handle(), oldAccess.emplace()) != platform::Status::ok)
        fatalError(errCannotRead, CommandLine.archiveName);
    backupFile.close();
    const std::string& archiveName = CommandLine.archiveName;
    const std::string backup = besideArchive(backupMark);
    const platform::Status status = makeBackup(archiveName, backup);
    // A backup name that is taken is another run's (or an interrupted run's old archive).
    if (status == platform::Status::exists) fatalError(errCannotRenameArchive, backup);
    if (status != platform::Status::ok) fatalError(errCannotRenameArchive, archiveName);
    FileState.readingName = backup;
    // Checked, unlike DOS: a backup that cannot be read would drop every old member.
    openOrDie(backup, platform::OpenMode::read, errCannotRead, backupFile);
    trackArchiveStream(&backupFile);
    backupLength = backupFile.size();
}

void createTempArchive() {
    const std::string name =
        SwitchFlags.flagW && !workDirectoryIsArchives() ? tempInWorkDirectory() : besideArchive(tempMark);
    FileState.writingName = name;
    claimTempArchive(name, tempFile);
    holdLockOf(tempFile, name);
    tempFile.setBufferSize(platform::Stream::defaultBufferSize);
    // It goes to the disk before it takes the archive's name: its bytes start on their way
    // while the rest is made, instead of all of them at the end.
    tempFile.setWriteBackStep(writeBackStep);
}

bool readOldMember() {
    if (!hasBackup()) return false;
    platform::Stream& archive = backupFile;
    const int64_t at = archive.tell();
    if (readHeader(archive, oldHeader)) return true;
    if (archive.readFailed()) fatalError(errCannotRead, FileState.backupName);
    // The end marker or the end of the file ends the walk; anything else is a header that
    // failed its checks (damage, or a self-extracting prefix), with members possibly behind.
    if (!archive.seek(at)) fatalError(errCannotRead, FileState.backupName);
    const int next = archive.getByte();
    if (archive.readFailed()) fatalError(errCannotRead, FileState.backupName);
    if (next < 0) return false;
    // The end marker: only padding may follow it, zero bytes or the 0x1A that DOS file
    // transfers fill a last block with. Anything else could be members that the walk does not
    // reach (behind a prefix that begins with a zero byte, say).
    if (next == 0) {
        for (int b; (b = archive.getByte()) >= 0;)
            if (b != 0 && b != 0x1A) badArchive();
        if (archive.readFailed()) fatalError(errCannotRead, FileState.backupName);
        return false;
    }
    badArchive();
}

void skipOldMember() {
    if (!backupFile.seekBy(oldHeader.packedSize())) fatalError(errCannotRead, FileState.backupName);
}

void copyMember() {
    if (memberTime(oldHeader) > newestMemberTime) newestMemberTime = memberTime(oldHeader);
    const int64_t dataStart = backupFile.tell();
    const int64_t dataEnd = dataStart + oldHeader.packedSize();
    // The header and the data as they stand in the backup, queued behind the members copied
    // before: a run of unchanged members goes over in one copy in the kernel. A member whose
    // data the backup does not hold to the end is copied byte by byte below, to fail where
    // the bytes run out, as every member was copied before.
    const int64_t headerStart = dataStart - static_cast<int64_t>(oldHeader.length());
    headerPosition = tempFile.tell();
    if (dataEnd <= backupLength) {
        if (!tempFile.appendCopy(backupFile.handle(), headerStart, dataEnd - headerStart))
            fatalError(errCannotWrite, FileState.tempArchiveName);
        if (!backupFile.seek(dataEnd)) fatalError(errCannotRead, FileState.backupName);
        checkMemberEnd(oldHeader);
        return;
    }
    writeHeader(oldHeader);
    FileState.readingName = FileState.backupName;
    FileState.writingName = FileState.tempArchiveName;
    CoderContext& coder = commandCoder();
    coder.EngineIo.crcCopy = false;
    copyWithCrc(coder, backupFile, tempFile, oldHeader.packedSize());
    if (backupFile.tell() != dataStart + oldHeader.packedSize()) fatalError(errCannotRead, FileState.backupName);
    checkMemberEnd(oldHeader);
}

void checkMemberEnd(const MemberHeader& header) {
    if (tempFile.tell() != headerPosition + static_cast<int64_t>(header.length()) + header.packedSize())
        fatalError(errCannotWrite, FileState.tempArchiveName);
}

bool closeArchiveFile(platform::Stream& stream) {
    const bool ok = !SwitchFlags.flagT || stream.flush();
    giveNewestMemberTime(stream);
    return stream.close() && ok;
}

void commitArchive(uint32_t count) {
    const bool hadBackup = hasBackup();
    const std::string& temp = FileState.tempArchiveName;
    // The members copied last come from the backup: over before it closes, unless nothing
    // changed, and the new archive is thrown away without them ever being written.
    if (count == 0)
        tempFile.dropPendingFrom(0);
    else if (!tempFile.writeQueuedCopy())
        fatalError(errCannotWrite, temp);
    if (hadBackup) closeArchiveFile(backupFile);
    // The library's update names its files without patterns: there is nothing to report.
    if (CommandLine.patternCount > 0) reportUnmatched();

    if (count == 0) {
        // Nothing changed: the old archive stays under its name, the very same file.
        removeTempArchive();
        if (hadBackup) keepOldArchive();
        endOfUpdate();
        return;
    }
    if (tempFile.tell() == 0) {
        // Every member was deleted: no archive file remains. A linked backup goes first, while
        // the archive's name still holds the old archive, so that nothing is left behind.
        removeTempArchive();
        if (hadBackup) {
            const bool inPlace = FileState.archiveInPlace;
            removeOldBackup();
            if (inPlace && platform::deleteFile(CommandLine.archiveName) != platform::Status::ok)
                fatalMessage(textOf(textCannotRemoveOldArchive), CommandLine.archiveName);
        }
        endOfUpdate();
        return;
    }
    if (!tempFile.putByte(0)) fatalError(errCannotWrite, temp);
    if (SwitchFlags.flagW)
        commitByCopy(hadBackup);
    else
        commitByRename(hadBackup);
    endOfUpdate();
}
