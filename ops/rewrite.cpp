#include "ops/rewrite.h"

#include <algorithm>
#include <string>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "engine/engine_io.h"
#include "format/member_header.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/path.h"

uint32_t newestMemberTime = 0;

namespace {

platform::Stream backupFile;  // the old archive: opened for the update, then read as the backup
platform::Stream tempFile;    // the new archive being written
platform::Stream finalFile;   // with switch w: the new archive's copy beside the archive

constexpr const char* backupFileName = "ZORVA.)1(";
constexpr const char* tempFileName = "ZORVA.)2(";
// The bytes of a new archive written between two requests that the host start writing it to
// the disk.
constexpr int64_t writeBackStep = int64_t{4} << 20;
// Symbolic links followed from the archive name before giving up (as the host's ELOOP).
constexpr int longestLinkChain = 40;

std::string directoryOf(const std::string& path) {
    std::string directory = path;
    cutToDirectory(directory);
    return directory;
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
void endOfUpdate() { trackArchiveStream(nullptr); }

// Switch t: the archive file gets newestMemberTime.
void giveNewestMemberTime(platform::Stream& stream) {
    if (!SwitchFlags.flagT) return;
    const platform::DosStamp stamp{static_cast<uint16_t>(newestMemberTime),
                                   static_cast<uint16_t>(newestMemberTime >> 16)};
    platform::setFileStamp(stream.handle(), stamp);
}

// Closes the finished new archive with its bytes on the disk, before any name points at it:
// neither a kill nor a power loss can then leave the archive's name on a half-written file.
// The file was private while it was written; it takes the mode of model (the old archive), or
// a new file's when there is none.
void finishNewArchive(platform::Stream& stream, const std::string& name, const std::string& model) {
    bool ok = stream.flush();
    giveNewestMemberTime(stream);
    ok = platform::flushToDisk(stream.handle()) == platform::Status::ok && ok;
    if (!stream.close() || !ok) fatalError(errCannotWrite, FileState.writingName);
    if (!model.empty())
        platform::copyPermissions(model, name);
    else
        platform::setNewFilePermissions(name);
}

// The old archive's mode is the new one's: its backup is the model while there is one.
std::string modelOfNewArchive(bool hadBackup) { return hadBackup ? FileState.backupName : std::string(); }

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
    finishNewArchive(tempFile, temp, modelOfNewArchive(hadBackup));
    const platform::Status renamed = platform::replaceFile(temp, spelledArchiveName());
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

// The temporary archive lies in the work directory, possibly on another drive: after a
// free-space check it is copied into "ZORVA.)2(" beside the archive (the copy phase, in which
// a failure keeps it, exit code 3), and that copy replaces the archive's name as on the rename
// path. Where the drive has room for the new archive only once the old one is gone, the old
// one goes first. The complete new archive is at every instant in the work directory or under
// the archive's name.
void commitByCopy(bool hadBackup) {
    const std::string temp = FileState.tempArchiveName;
    const std::string& archiveName = CommandLine.archiveName;
    const std::string copy = directoryOf(archiveName) + tempFileName;
    // The work directory is the archive's own: the temporary archive already lies beside it.
    if (platform::isSameFile(tempFile.handle(), copy)) {
        commitByRename(hadBackup);
        return;
    }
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
        oldMustGoFirst = needed > space.freeBytes;
    }

    FileState.writingName = archiveName;
    enterCopyPhase(copy, finalFile);
    finalFile.setWriteBackStep(writeBackStep);
    std::string model = modelOfNewArchive(hadBackup);
    if (oldMustGoFirst) {
        // Both archives do not fit at once: the old one makes room. From here the complete new
        // archive is only in the work directory, which a failure keeps (exit code 3).
        platform::copyPermissions(model, copy);
        model = copy;
        if (FileState.archiveInPlace && platform::deleteFile(spelledArchiveName()) != platform::Status::ok)
            fatalError(errCannotCreateArchive, archiveName);
        removeOldBackup();
    }
    printOutput(textOf(textCopyingToArchive));
    EngineIo.crcCopy = false;
    // The counted copy takes 32-bit counts; an archive may be longer than any one member.
    for (int64_t left = total; left > 0;) {
        const uint32_t part = static_cast<uint32_t>(std::min<int64_t>(left, int64_t{1} << 30));
        copyWithCrc(tempFile, finalFile, part);
        left -= part;
    }
    printOutput("\n");
    finishNewArchive(finalFile, copy, model);
    if (platform::replaceFile(copy, spelledArchiveName()) != platform::Status::ok)
        fatalError(errCannotCreateArchive, archiveName);
    leaveCopyPhase();
    afterReplacement(hadBackup && !oldMustGoFirst);
    removeTempArchive();
}

}  // namespace

platform::Stream& oldArchiveFile() { return backupFile; }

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

void openForUpdate() {
    followArchiveLink();
    FileState.readingName = CommandLine.archiveName;
    openOrDie(CommandLine.archiveName, platform::OpenMode::readWrite, errArchiveNotFound, backupFile);
    trackArchiveStream(&backupFile);
}

void renameToBackup() {
    backupFile.close();
    const std::string& archiveName = CommandLine.archiveName;
    const std::string backup = directoryOf(archiveName) + backupFileName;
    const platform::Status status = makeBackup(archiveName, backup);
    // A backup name that is taken is another run's (or an interrupted run's old archive).
    if (status == platform::Status::exists) fatalError(errCannotRenameArchive, backup);
    if (status != platform::Status::ok) fatalError(errCannotRenameArchive, archiveName);
    FileState.readingName = backup;
    // Checked, unlike DOS: a backup that cannot be read would drop every old member.
    openOrDie(backup, platform::OpenMode::read, errCannotRead, backupFile);
    trackArchiveStream(&backupFile);
}

void createTempArchive() {
    const std::string name =
        (SwitchFlags.flagW ? SwitchFlags.WorkDirectory : directoryOf(CommandLine.archiveName)) + tempFileName;
    FileState.writingName = name;
    claimTempArchive(name, tempFile);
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
    writeHeader(oldHeader);
    FileState.readingName = FileState.backupName;
    FileState.writingName = FileState.tempArchiveName;
    EngineIo.crcCopy = false;
    copyWithCrc(backupFile, tempFile, oldHeader.packedSize());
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
    if (hadBackup) closeArchiveFile(backupFile);
    reportUnmatched();

    const std::string& temp = FileState.tempArchiveName;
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
