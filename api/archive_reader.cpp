/*
 * Opens an archive by taking over its handle, finding the first member header near the start and
 * walking the headers once into a list of entries. The constructor does all of this, so a reader
 * that exists has its list ready. A failed read throws, but damage met by the walk is kept as a
 * code and an offset beside the members found.
 */
#include "api/archive_reader.h"

#include <algorithm>

#include "api/api_error.h"
#include "platform/codepage.h"
#include "platform/helper_files.h"
#include "platform/stream.h"

namespace {

// The first-header search's bytes, and a header's worth more to check a candidate near the
// end of them against bytes really in the file.
constexpr std::size_t firstHeaderBytes = firstHeaderSearchLength + headerBufferSize;

int codeOf(ArchiveWalk::Damage damage) {
    return damage == ArchiveWalk::Damage::cutShort ? ZRV_ERR_TRUNCATED : ZRV_ERR_DAMAGED;
}

}  // namespace

std::string utf8NameOf(std::string_view storedName) {
    // CP866 has one byte per character, so a backslash byte is always a separator and can be
    // replaced before the conversion.
    std::string slashed(storedName);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return platform::cp866ToUtf8(slashed);
}

ArchiveReader::ArchiveReader(platform::Handle handle, std::string path, bool salvage)
    : handle_(handle), path_(std::move(path)) {
    try {
        walkHeaders(salvage);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the handle taken over has
        // to be closed here.
        platform::closeFile(handle_);
        throw;
    }
}

ArchiveReader::~ArchiveReader() { platform::closeFile(handle_); }

void ArchiveReader::walkHeaders(bool salvage) {
    int64_t length = 0;
    if (platform::regularFileLength(handle_, length) != platform::Status::ok) failWith(ZRV_ERR_OPEN, path_);
    uint8_t bytes[firstHeaderBytes];
    const long got = platform::readFileAt(handle_, 0, bytes, sizeof bytes);
    if (got < 0) failWith(ZRV_ERR_READ, path_);
    const std::size_t count = static_cast<std::size_t>(got);
    const std::size_t first = firstHeaderOffset(bytes, count);
    // A result equal to the number of bytes read means that no header was found among them.
    if (first == count) failWith(ZRV_ERR_NOT_ARCHIVE, path_);

    // The walk's stream has a position of its own, so that the archive's handle is only ever
    // read by offset.
    platform::Handle walkHandle = platform::noHandle;
    if (platform::reopenForReading(handle_, walkHandle) != platform::Status::ok) failWith(ZRV_ERR_READ, path_);
    platform::Stream archive;
    archive.attach(walkHandle);
    if (!archive.seek(static_cast<int64_t>(first))) failWith(ZRV_ERR_READ, path_);
    ArchiveWalk walk(archive, ArchiveWalk::Role::helper, salvage);
    MemberHeader header;
    while (walk.next(header)) {
        MemberEntry entry;
        entry.header = header;
        entry.dataOffset = walk.dataOffset();
        // The data starts right after the header, so data at 130 behind a header of 30 bytes puts
        // the header at 100.
        entry.headerOffset = entry.dataOffset - static_cast<int64_t>(header.length());
        entry.name = utf8NameOf(storedNameOf(header));
        members_.push_back(std::move(entry));
    }
    // The end of the loop does not tell why the walk stopped, so a failed read is asked for before
    // damage.
    if (walk.readFailed()) failWith(ZRV_ERR_READ, path_);
    const ArchiveWalk::DamageSeen& damage = walk.damage();
    if (damage.kind != ArchiveWalk::Damage::none) {
        damageCode_ = codeOf(damage.kind);
        damageOffset_ = damage.offset;
    }
}
