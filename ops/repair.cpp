/*
 * Builds a new archive from the members of a damaged one that still decode. For each header the
 * walk finds, the member is first decoded into the null device for a verdict; if it holds, its
 * header and packed bytes are copied unchanged, otherwise it is reported and left out. The output
 * takes its final name only after the loop, once its end marker is on the disk. The steps share
 * the member in hand through the global oldHeader.
 */
#include "ops/repair.h"

#include <string_view>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "engine/engine_io.h"
#include "format/archive_walk.h"
#include "format/member_header.h"
#include "ahead/command_coder.h"
#include "ops/extract.h"
#include "ops/progress.h"
#include "platform/file.h"

namespace {

// The member in hand has all its packed bytes in the archive, decodes whole and, where it has
// a CRC, to that CRC.
bool memberHolds(platform::Stream& archive, int64_t dataOffset, int64_t archiveSize, platform::Stream& nullFile) {
    const int method = methodIndex(oldHeader);
    // Checked before decoding starts. Data that ends exactly at the archive's end still counts as
    // whole: offset 900 with 100 packed bytes fits a size of 1000.
    if (method < 0 || dataOffset + oldHeader.packedSize() > archiveSize) return false;
    startProgress(oldHeader.originalSize(), "");
    // Decoded as t decodes, through the CRC only.
    decodeMember(method, archive, nullFile, true);
    return !decodedMemberDamaged();
}

void copyMember(platform::Stream& archive, int64_t dataOffset, const std::string& repaired,
                platform::Stream& repairedFile) {
    FileState.writingName = repaired;
    // The trial decoding moved the archive's position, so the copy goes back to the start of the
    // data.
    if (!archive.seek(dataOffset)) fatalError(errCannotRead, CommandLine.archiveName);
    if (!repairedFile.write(oldHeader.bytes, oldHeader.length())) fatalError(errCannotWrite, repaired);
    CoderContext& coder = commandCoder();
    coder.EngineIo.crcCopy = false;
    copyWithCrc(coder, archive, repairedFile, oldHeader.packedSize());
}

// Complete and on the disk before it takes its name, which nothing may have meanwhile.
void commitRepaired(const std::string& repaired, platform::Stream& repairedFile) {
    // The zero byte is the end marker. The order matters: the stream's buffer must reach the host
    // before flushToDisk can force it to the disk.
    if (!repairedFile.putByte(0) || !repairedFile.flush() ||
        platform::flushToDisk(repairedFile.handle()) != platform::Status::ok)
        fatalError(errCannotWrite, repaired);
    const platform::Status status = commitBesideAsNew(directoryPart(repaired), repaired);
    if (status == platform::Status::exists) fatalError(errCannotCreateArchive, repaired);
    if (status != platform::Status::ok) fatalError(errCannotWrite, repaired);
}

}  // namespace

void repairArchive(const std::string& damaged, const std::string& repaired) {
    CommandLine.archiveName = damaged;
    CommandLine.salvage = true;
    // Keeps startProgress from drawing a line for each trial decoding.
    SwitchFlags.flagN = 1;
    // Refused before any decoding; commitRepaired refuses again if the name gets taken during the
    // run.
    if (!(getAttributes(repaired) & platform::attrMissing)) fatalError(errCannotCreateArchive, repaired);
    platform::Stream& archive = findFirstHeader();
    printNotice(textOf(textRepairingArchive), damaged);

    platform::Handle handle = platform::noHandle;
    if (platform::openNullDevice(handle) != platform::Status::ok) fatalError(errCannotCreateFile, "nul");
    platform::Stream nullFile;  // the members' decoded data goes nowhere: only the verdict counts
    nullFile.attach(handle);
    FileState.writingName = repaired;
    platform::Stream repairedFile;  // the new archive, unnamed (or under a temporary name) until done
    const platform::Status created = writeBeside(directoryPart(repaired), repaired, repairedFile);
    if (created == platform::Status::accessDenied) fatalError(errReadOnly, repaired);
    if (created != platform::Status::ok) fatalError(errCannotCreateArchive, repaired);
    repairedFile.setBufferSize(platform::Stream::defaultBufferSize);

    const int64_t archiveSize = archive.size();
    if (archiveSize < 0) fatalError(errCannotRead, damaged);
    ArchiveWalk walk(archive, ArchiveWalk::Role::command);
    while (walk.next(oldHeader)) {
        const int64_t dataOffset = walk.dataOffset();
        if (memberHolds(archive, dataOffset, archiveSize, nullFile)) {
            copyMember(archive, dataOffset, repaired, repairedFile);
            continue;
        }
        walk.memberFailed();
        CommandLine.exitStatus = 1;
        // The walk gives the data's offset, and the header stands just before it: data at 1000
        // behind a header of 40 bytes is reported as 960.
        const long long headerOffset = dataOffset - static_cast<long long>(oldHeader.length());
        printOutput(textf(textOf(textLeftOutOfRepair), shownName(memberName).c_str(), headerOffset));
    }
    commitRepaired(repaired, repairedFile);
    archive.close();
    trackArchiveStream(nullptr);
    nullFile.close();
    printOutput(textf(textOf(textCreated), repaired.c_str()));
}
