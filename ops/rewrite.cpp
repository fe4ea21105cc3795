#include "ops/rewrite.h"

#include <algorithm>
#include <string>

#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "engine/engine_io.h"
#include "format/member_header.h"
#include "platform/calls.h"
#include "platform/codepage.h"
#include "platform/file.h"

uint32_t newestMemberTime = 0;

namespace {

platform::Stream backupFile;  // the old archive: opened for the update, then read as the backup
platform::Stream tempFile;    // the new archive being written
platform::Stream finalFile;   // with switch w: the archive the new one is copied into

constexpr const char* backupFileName = "ZORVA.)1(";
constexpr const char* tempFileName = "ZORVA.)2(";
// Symbolic links followed from the archive name before giving up (as the host's ELOOP).
constexpr int longestLinkChain = 40;

std::string directoryOf(const std::string& path) {
    std::string directory = path;
    cutToDirectory(directory);
    return directory;
}

// There is an old archive: it has been renamed to the backup and is read from there.
bool hasBackup() { return FileState.archiveStream == &backupFile && !FileState.backupName.empty(); }

// A file of the update that could not be removed at its end: the update stands, but the
// file (the old archive under the backup name, or an emptied temporary archive) blocks the
// next update, so it is reported and the exit code is 1.
void warnLeftBehind(const char* what, const std::string& name) {
    printError(textf("%s : '%s'\n", what, name.c_str()));
    CommandLine.exitStatus = 1;
}

void warnBackupLeft() { warnLeftBehind("Не удаляется старый архив"_cp866, FileState.backupName); }

// Removes the temporary archive, which this run made; reports it when that fails.
void removeTempArchive() {
    tempFile.close();
    if (platform::deleteFile(FileState.tempArchiveName) != platform::Status::ok)
        warnLeftBehind("Не удаляется временный файл"_cp866, FileState.tempArchiveName);
    FileState.tempArchiveStream = nullptr;
}

// The old archive holds more than its walk reaches: a header that failed its checks, or
// data behind the end marker. Replacing it would drop whatever lies there.
[[noreturn]] void badArchive() {
    fatalMessage("Архив читается не до конца (порча или префикс), архив не изменен"_cp866, CommandLine.archiveName);
}

// The update is over: nothing is left for the clean-up to put back or remove.
void endOfUpdate() {
    FileState.archiveStream = nullptr;
    FileState.tempArchiveStream = nullptr;
    FileState.backupName.clear();
}

// The temporary archive lies beside the archive: it is renamed into place, then the backup
// is removed. Break checking is off over that stretch, so an interruption cannot fall between
// the two; a break that arrives meanwhile is honoured at the next platform call.
void commitByRename(bool hadBackup) {
    const std::string& temp = FileState.tempArchiveName;
    if (!closeArchiveFile(tempFile)) fatalError(errCannotWrite, temp);
    // The temporary file was private; the archive takes the old one's mode, or a new file's.
    if (hadBackup)
        platform::copyPermissions(FileState.backupName, temp);
    else
        platform::setNewFilePermissions(temp);

    const bool checking = platform::breakChecking();
    platform::setBreakChecking(false);
    const platform::Status renamed = platform::renameFile(temp, CommandLine.archiveName);
    // From here the clean-up must not remove the temporary file: it is the new archive,
    // in place or, when the rename failed, still under its temporary name.
    FileState.tempArchiveStream = nullptr;
    if (renamed != platform::Status::ok) {
        platform::setBreakChecking(checking);
        fatalMessage("Не могу переим.временный файл в архив, он оставлен"_cp866, temp);
    }
    const bool removed = !hadBackup || platform::deleteFile(FileState.backupName) == platform::Status::ok;
    FileState.archiveStream = nullptr;
    platform::setBreakChecking(checking);
    if (!removed) warnBackupLeft();
}

// The temporary archive lies in the work directory: after a free-space check it is copied
// over the archive. The archive file is made before the backup is removed, so from the
// moment the backup may be gone the copy phase (exit code 3, the new archive kept) is on.
void commitByCopy(bool hadBackup) {
    const std::string& temp = FileState.tempArchiveName;
    const std::string& archiveName = CommandLine.archiveName;
    const int64_t total = tempFile.tell();
    if (!tempFile.flush() || !tempFile.seek(0)) fatalError(errCannotWrite, temp);
    FileState.readingName = temp;

    int64_t old = 0;
    if (hadBackup && platform::Stream::open(FileState.backupName, platform::OpenMode::read, backupFile) ==
                         platform::Status::ok) {
        old = backupFile.size();
        backupFile.close();
    }
    // The room the archive will have once the backup is gone. When the host cannot tell the
    // free space, the copy goes ahead: a full disk then fails it with the new archive kept.
    uint64_t free = 0;
    if (platform::freeSpace(archiveName, free) == platform::Status::ok &&
        static_cast<uint64_t>(total) > static_cast<uint64_t>(old) + free) {
        tempFile.close();
        FileState.tempArchiveStream = nullptr;  // the new archive stays in the work directory
        fatalError(errTargetDiskFull, temp);
    }

    // The archive name is free (the old archive carries the backup name): a file that has
    // appeared there meanwhile is not ours, and is neither emptied nor replaced.
    platform::Handle handle = platform::noHandle;
    const platform::Status created = platform::createNewFile(archiveName, handle);
    if (created == platform::Status::accessDenied) fatalError(errReadOnly, archiveName);
    if (created != platform::Status::ok) fatalError(errCannotCreateArchive, archiveName);
    finalFile.close();
    finalFile.attach(handle);
    FileState.writingName = archiveName;
    FileState.archiveStream = &finalFile;
    FileState.copyingToArchive = true;

    bool removed = true;
    if (hadBackup) {
        platform::copyPermissions(FileState.backupName, archiveName);
        removed = platform::deleteFile(FileState.backupName) == platform::Status::ok;
    }
    printOutput("Копирование в архив........"_cp866);
    EngineIo.crcCopy = false;
    // The counted copy takes 32-bit counts; an archive may be longer than any one member.
    for (int64_t left = total; left > 0;) {
        const uint32_t part = static_cast<uint32_t>(std::min<int64_t>(left, int64_t{1} << 30));
        copyWithCrc(tempFile, finalFile, part);
        left -= part;
    }
    printOutput("\n");
    if (!closeArchiveFile(finalFile)) fatalError(errCannotWrite, archiveName);
    FileState.archiveStream = nullptr;
    FileState.copyingToArchive = false;

    removeTempArchive();
    if (!removed) warnBackupLeft();
}

}  // namespace

platform::Stream& oldArchiveFile() { return backupFile; }

void followArchiveLink() {
    std::string& name = CommandLine.archiveName;
    for (int hop = 0; hop < longestLinkChain; ++hop) {
        std::string target;
        if (platform::readSymbolicLink(name, target) != platform::Status::ok || target.empty()) return;
        toBackslashes(target);
        name = target[0] == '\\' ? target : directoryOf(name) + target;
    }
}

void openForUpdate() {
    followArchiveLink();
    FileState.readingName = CommandLine.archiveName;
    openOrDie(CommandLine.archiveName, platform::OpenMode::readWrite, errArchiveNotFound, backupFile);
    FileState.archiveStream = &backupFile;
}

void renameToBackup() {
    backupFile.close();
    const std::string& archiveName = CommandLine.archiveName;
    const std::string backup = directoryOf(archiveName) + backupFileName;
    const platform::Status status = platform::renameFile(archiveName, backup);
    // A backup name that is taken is another run's (or an interrupted run's old archive).
    if (status == platform::Status::exists) fatalError(errCannotRenameArchive, backup);
    if (status != platform::Status::ok) fatalError(errCannotRenameArchive, archiveName);
    // Set only now: the clean-up renames this name back, and it must be our backup.
    FileState.backupName = backup;
    FileState.readingName = backup;
    // Checked, unlike DOS: a backup that cannot be read would drop every old member.
    openOrDie(backup, platform::OpenMode::read, errCannotRead, backupFile);
    FileState.archiveStream = &backupFile;
}

void createTempArchive() {
    const std::string name =
        (SwitchFlags.flagW ? SwitchFlags.WorkDirectory : directoryOf(CommandLine.archiveName)) + tempFileName;
    FileState.writingName = name;
    if (platform::Stream::open(name, platform::OpenMode::createExclusive, tempFile) != platform::Status::ok)
        fatalError(errCannotCreateTemp, name);
    // Set only now, so the clean-up removes this file only when this run made it.
    FileState.tempArchiveName = name;
    FileState.tempArchiveStream = &tempFile;
    tempFile.setBufferSize(platform::Stream::defaultBufferSize);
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
    bool ok = true;
    if (SwitchFlags.flagT) {
        ok = stream.flush();
        const platform::DosStamp stamp{static_cast<uint16_t>(newestMemberTime),
                                       static_cast<uint16_t>(newestMemberTime >> 16)};
        platform::setFileStamp(stream.handle(), stamp);
    }
    return stream.close() && ok;
}

void commitArchive(uint32_t count) {
    const bool hadBackup = hasBackup();
    if (hadBackup) closeArchiveFile(backupFile);
    reportUnmatched();

    const std::string& temp = FileState.tempArchiveName;
    if (count == 0) {
        // Nothing changed: the old archive goes back under its name, the very same file.
        removeTempArchive();
        if (hadBackup && platform::renameFile(FileState.backupName, CommandLine.archiveName) != platform::Status::ok)
            fatalError(errCannotRenameArchive, FileState.backupName);
        endOfUpdate();
        return;
    }
    if (tempFile.tell() == 0) {
        // Every member was deleted: no archive file remains.
        removeTempArchive();
        if (hadBackup && platform::deleteFile(FileState.backupName) != platform::Status::ok) warnBackupLeft();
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
