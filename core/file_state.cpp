/*
 * Pairs each platform call on an output, temporary archive, backup or copy with the matching
 * change to the shared FileState record. An output starts with a claim, writeBeside or
 * adoptBeside, and ends by being placed under a name or released, after which the record forgets
 * it. The commit and keep functions work on the recorded stream, so one of the starting calls must
 * have come first. For the backup, archiveInPlace decides whether undoing an update means deleting
 * a spare link or renaming the old archive back.
 */
#include "core/file_state.h"

#include <cassert>

#include "core/messages.h"
#include "core/records.h"
#include "platform/beneath.h"
#include "platform/calls.h"
#include "platform/helper_files.h"

namespace {

// FileState, which only the main thread may touch: what a helper does is its job's, seen by
// the main thread when it takes the job, never a file of the clean-up's.
FileStateRecord& record() {
    assert(!platform::onHelperThread());
    return FileState;
}

// A new private file of exactly this name, or FatalError 7 naming it (25 when access is denied).
void claim(const std::string& name, platform::Stream& stream) {
    // Exclusive creation fails on a name already in use, and that failure ends the run before the
    // callers record anything, so a file made by someone else never becomes the clean-up's to
    // delete.
    openOrDie(name, platform::OpenMode::createExclusive, errCannotCreateTemp, stream);
}

void recordOutputFile(const std::string& name, platform::Stream& stream) {
    record().outputName = name;
    record().memberStream = &stream;
}

// The output has its name once placed says so: from then on it is no output of the
// clean-up's, and it is closed.
platform::Status endOutput(platform::Stream& stream, platform::Status placed) {
    // On failure the record stays as it was, so the output is still the clean-up's to close and
    // delete.
    if (placed != platform::Status::ok) return placed;
    record().memberStream = nullptr;
    record().outputName.clear();
    // The record is cleared before the close, so a failed close is reported but the file, now
    // under its final name, is not deleted.
    return stream.close() ? placed : platform::Status::failed;
}

}  // namespace

void trackArchiveStream(platform::Stream* stream) { record().archiveStream = stream; }
void trackMemberStream(platform::Stream* stream) {
    record().memberStream = stream;
    // Without this the name of an earlier output would stay beside a stream that is only to be
    // closed, and the clean-up could delete that file.
    record().outputName.clear();
}

void claimTempArchive(const std::string& name, platform::Stream& stream) {
    claim(name, stream);
    record().tempArchiveName = name;
    record().tempArchiveStream = &stream;
}

void claimOutputFile(const std::string& name, platform::Stream& stream) {
    claim(name, stream);
    recordOutputFile(name, stream);
}

namespace {

// Names tried after the plain one: base1, base2 and on.
constexpr int spareNames = 999;

// The first of directory + base + extension, directory + base + "1" + extension and on that
// is free, claimed as a new private file; FatalError 7 when none is.
std::string claimFree(const std::string& directory, std::string_view base, std::string_view extension,
                      platform::Stream& stream) {
    for (int number = 0;; ++number) {
        // The parts are joined as they are, so directory must end in its own separator: "d/",
        // "view" and ".tmp" give d/view.tmp, then d/view1.tmp.
        const std::string name = directory + std::string(base) + (number == 0 ? std::string() : std::to_string(number)) +
                                 std::string(extension);
        const platform::Status status = platform::Stream::open(name, platform::OpenMode::createExclusive, stream);
        // Only a taken name leads on to the next number. Any other failure, such as denied access,
        // ends the search at once, and so does a taken name at number 999.
        if (status == platform::Status::exists && number < spareNames) continue;
        dieUnlessOpened(status, name, errCannotCreateTemp);
        return name;
    }
}

}  // namespace

std::string claimFreeOutputFile(const std::string& directory, std::string_view base, std::string_view extension,
                                platform::Stream& stream) {
    const std::string name = claimFree(directory, base, extension, stream);
    recordOutputFile(name, stream);
    return name;
}

std::string claimFreeTempArchive(const std::string& directory, std::string_view base, std::string_view extension,
                                 platform::Stream& stream) {
    const std::string name = claimFree(directory, base, extension, stream);
    record().tempArchiveName = name;
    record().tempArchiveStream = &stream;
    return name;
}

platform::Status writeBeside(std::string_view base, std::string_view target, platform::Stream& stream) {
    platform::Handle handle = platform::noHandle;
    std::string temporary;
    const platform::Status status = platform::createOutput(base, target, handle, temporary);
    // Up to here neither the stream nor the record has changed, so a failed create leaves an
    // earlier output as it was.
    if (status != platform::Status::ok) return status;
    stream.close();
    stream.attachAt(handle, 0);
    record().outputName = temporary;  // none for an unnamed file, which the close discards
    record().memberStream = &stream;
    return status;
}

bool adoptBeside(std::string_view base, std::string_view target, platform::Handle directory, platform::Handle handle,
                 platform::Stream& stream) {
    // Tested before anything is touched, since on false the handle must remain the caller's and
    // the stream as it was.
    if (!platform::isOutputDirectory(base, target, directory)) return false;
    stream.close();
    stream.attach(handle);  // where its writer left it, at its end
    record().outputName.clear();
    record().memberStream = &stream;
    return true;
}

bool takeOverOutput(platform::Handle handle) {
    platform::Stream* stream = record().memberStream;
    // A named output is refused because closing it would leave its temporary file behind; an
    // unnamed one vanishes with the close. The record needs no change afterwards, as the same
    // Stream object goes on with the new handle.
    if (!stream || !record().outputName.empty() || !platform::alikeForLinking(stream->handle(), handle)) return false;
    stream->close();
    stream->attach(handle);  // where its writer left it, at its end
    return true;
}

platform::Status commitBeside(std::string_view base, std::string_view target, std::optional<uint16_t> attributes) {
    platform::Stream& stream = *record().memberStream;
    // Buffered bytes must reach the file before it takes the target's name, or the target could be
    // replaced by an incomplete file. When the flush fails, nothing is placed and the output stays
    // recorded.
    if (!stream.flush()) return platform::Status::failed;
    return endOutput(stream,
                     platform::commitOutput(stream.handle(), base, target, record().outputName, attributes));
}

platform::Status commitBesideAsNew(std::string_view base, std::string_view target) {
    platform::Stream& stream = *record().memberStream;
    if (!stream.flush()) return platform::Status::failed;
    return endOutput(stream, platform::commitOutputAsNew(stream.handle(), base, target, record().outputName));
}

platform::Status keepBeside(std::string_view base, std::string_view target, std::string& keptName) {
    platform::Stream& stream = *record().memberStream;
    if (!stream.flush()) return platform::Status::failed;
    return endOutput(stream,
                     platform::keepOutputBeside(stream.handle(), base, target, record().outputName, keptName));
}

platform::Status releaseOutputFile() {
    if (record().memberStream) record().memberStream->close();
    const platform::Status status = platform::deleteFile(record().outputName);
    // Cleared even when the delete failed, so the caller's only sign of a file left behind is the
    // returned status.
    record().memberStream = nullptr;
    record().outputName.clear();
    return status;
}

platform::Status releaseTempArchive() {
    if (record().tempArchiveStream) record().tempArchiveStream->close();
    const platform::Status status = platform::deleteFile(record().tempArchiveName);
    keepTempArchive();
    return status;
}

// Only the stream is cleared. tempArchiveName keeps its old value, so a name there does not by
// itself mean that a temporary archive is still held.
void keepTempArchive() { record().tempArchiveStream = nullptr; }

platform::Status makeBackup(std::string_view archive, const std::string& backup) {
    platform::Status status = platform::linkFile(archive, backup);
    const bool linked = status == platform::Status::ok;
    // The rename is tried only when the link failed for some reason other than a taken name;
    // renaming onto an existing backup could destroy it.
    if (!linked && status != platform::Status::exists) status = platform::renameFile(archive, backup);
    if (status != platform::Status::ok) return status;
    record().backupName = backup;
    // After a link the archive still has its own name as well; after a rename only the backup name
    // leads to it. restoreBackup chooses by this flag.
    record().archiveInPlace = linked;
    return status;
}

platform::Status restoreBackup(std::string_view archive) {
    if (record().archiveInPlace) return removeBackup();
    const platform::Status status = platform::renameFile(record().backupName, archive);
    // After a failed rename the name is kept, since it still leads to the old archive.
    if (status == platform::Status::ok) record().backupName.clear();
    return status;
}

// From here on restoreBackup would delete the backup instead of renaming it back, so this may be
// called only once the old archive is no longer needed.
void archiveReplaced() { record().archiveInPlace = true; }

platform::Status removeBackup() {
    const platform::Status status = platform::deleteFile(record().backupName);
    record().backupName.clear();
    return status;
}

void enterCopyPhase() { record().copyingToArchive = true; }

void recordCopy(const std::string& name) { record().copyName = name; }

void claimCopy(const std::string& name, platform::Stream& copy) {
    claim(name, copy);
    record().copyName = name;
    // The copy takes over the field that held the old archive's stream, which is no longer tracked
    // from here on.
    record().archiveStream = &copy;
}

// Resets only the fields of the copy. The backup and the temporary archive stay recorded until
// their own functions end them.
void leaveCopyPhase() {
    record().copyingToArchive = false;
    record().copyName.clear();
    record().archiveStream = nullptr;
}
