#include "format/member_header.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "engine/coder_context.h"
#include "engine/decoders.h"
#include "platform/file.h"
#include "platform/helper_files.h"

MemberHeader oldHeader;
MemberHeader newHeader;
char memberName[memberNameSize] = {};
const char* bareName = memberName;
int64_t headerPosition = 0;

namespace {

// The archive being read by the reading commands.
platform::Stream archiveFile;

// How much findFirstHeader reads: the searched bytes and a header's worth more, so that a
// candidate near the end of the searched range is checked against bytes really in the file.
constexpr std::size_t searchBufferLength = firstHeaderSearchLength + headerBufferSize;

// The checksum of the count bytes from offset 2 of a header standing at bytes.
uint8_t sumOf(const uint8_t* bytes, std::size_t count) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += bytes[2 + i];
    return static_cast<uint8_t>(sum);
}

void fillMemberName(const MemberHeader& header) {
    const std::string_view name = storedNameOf(header);
    std::memcpy(memberName, name.data(), name.size());
    memberName[name.size()] = '\0';
    bareName = memberName + namePartStart(name);
}

}  // namespace

void MemberHeader::setMethod(std::string_view id) {
    std::memcpy(bytes + headerField::method, id.data(), std::min<std::size_t>(id.size(), 5));
}

void MemberHeader::setWord16(std::size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void MemberHeader::setWord32(std::size_t at, uint32_t v) {
    setWord16(at, static_cast<uint16_t>(v));
    setWord16(at + 2, static_cast<uint16_t>(v >> 16));
}

void resetMemberHeaders() {
    oldHeader = {};
    newHeader = {};
    std::memset(memberName, 0, sizeof memberName);
    bareName = memberName;
    headerPosition = 0;
    archiveFile = platform::Stream();
}

uint8_t headerChecksum(const MemberHeader& header) {
    return sumOf(header.bytes, static_cast<std::size_t>(header.size()));
}

std::string_view storedNameOf(const MemberHeader& header) {
    const std::size_t n = static_cast<std::size_t>(header.nameLength());
    std::size_t length = 0;
    while (length < n && length < memberNameSize - 1 && header.bytes[headerField::name + length] != 0) ++length;
    return {reinterpret_cast<const char*>(header.bytes + headerField::name), length};
}

bool readHeader(platform::Stream& stream, MemberHeader& header) {
    if (!readHeaderOnly(stream, header)) return false;
    fillMemberName(header);
    return true;
}

bool readHeaderOnly(platform::Stream& stream, MemberHeader& header) {
    // Fields beyond a short header read as zero, never as a previous member's bytes.
    std::memset(header.bytes, 0, sizeof header.bytes);
    const int size = stream.getByte();
    if (size <= 0 || size > maxHeaderSize) return false;
    header.bytes[headerField::size] = static_cast<uint8_t>(size);
    const std::size_t rest = static_cast<std::size_t>(size) + 1;
    if (stream.read(header.bytes + 1, rest) != rest) return false;
    if (headerChecksum(header) != header.bytes[headerField::checksum]) return false;
    // A name that would run past the header's own bytes (or a header too short to hold its
    // fixed fields) marks a damaged header: the walk ends here like at any failed check.
    if (headerField::name + header.nameLength() > static_cast<std::size_t>(size) + 2) return false;
    return true;
}

namespace {

// The first-header test of the bytes at `at`, of which `available` are in hand (at least 8).
bool passesFirstHeaderTest(const uint8_t* at, std::size_t available) {
    if (at[2] != '-' || (at[3] != 'z' && at[3] != 'l') || at[6] != '-' || at[0] <= 20) return false;
    return std::size_t{at[0]} + 2 <= available && sumOf(at, at[0]) == at[1];
}

}  // namespace

bool isHeaderAt(const uint8_t* at, std::size_t available) {
    if (available < 8 || !passesFirstHeaderTest(at, available)) return false;
    // readHeader's own checks: the size it accepts, and a name within the header's bytes.
    return at[0] <= maxHeaderSize && headerField::name + at[headerField::nameLength] <= std::size_t{at[0]} + 2;
}

std::size_t firstHeaderOffset(const uint8_t* bytes, std::size_t count) {
    const std::size_t searched = std::min(count, firstHeaderSearchLength);
    for (std::size_t h = 0; h + 8 <= searched; ++h)
        if (passesFirstHeaderTest(bytes + h, count - h)) return h;
    return count;
}

platform::Stream& findFirstHeader() {
    const std::string& name = CommandLine.archiveName;
    FileState.readingName = name;
    openOrDie(name, platform::OpenMode::read, errArchiveNotFound, archiveFile);
    trackArchiveStream(&archiveFile);

    uint8_t bytes[searchBufferLength];
    const std::size_t count = archiveFile.read(bytes, sizeof bytes);
    const std::size_t h = firstHeaderOffset(bytes, count);
    if (h == count) fatalError(errFileNotFound, name);
    if (!archiveFile.seek(static_cast<int64_t>(h))) fatalError(errCannotRead, name);
    return archiveFile;
}

int methodIndex(const MemberHeader& header) {
    for (int i = 0; i < 4; ++i)
        if (header.method() == MethodId[i]) return i;
    return -1;
}

void decodeByMethod(CoderContext& coder, int method) {
    switch (method) {
        case methodFrozen: meltMember(coder); break;
        case methodLz5: unpackLz5Member(coder); break;
        default: copyStoredMember(coder); break;
    }
}

void initHeader(std::string_view name, uint16_t attributeWord, const platform::FileFacts& facts, MemberHeader& header) {
    std::memset(header.bytes, 0, sizeof header.bytes);
    const std::size_t n = std::min(name.size(), maxStoredNameLength);
    header.bytes[headerField::nameLength] = static_cast<uint8_t>(n);
    std::memcpy(header.bytes + headerField::name, name.data(), n);
    header.bytes[headerField::size] = static_cast<uint8_t>(n + 22);

    const uint32_t original = static_cast<uint32_t>(facts.size);
    header.setOriginalSize(original);
    header.setPackedSize(0);
    header.setWord16(headerField::time, facts.stamp.time);
    header.setWord16(headerField::date, facts.stamp.date);
    // A failed attribute query (attrMissing) is stored as plain 0, not as a high byte 0x80.
    header.setWord16(headerField::attributes, (attributeWord & platform::attrMissing) ? 0 : attributeWord);
    header.setMethod(MethodId[methodFrozen]);
}

namespace {

void writeHeaderBytes(const MemberHeader& header) {
    platform::Stream& archive = *FileState.tempArchiveStream;
    if (!archive.write(header.bytes, header.length())) fatalError(errCannotWrite, FileState.tempArchiveName);
}

// The file's first count bytes through both streams' buffers, behind a header that is still
// in the archive's buffer: the archive's file ends before that header (it is only ever
// appended to), so nothing of the packed data is on the disk to be cut off.
void copyStoredBytes(uint32_t count) {
    platform::Stream& file = *FileState.memberStream;
    platform::Stream& archive = *FileState.tempArchiveStream;
    if (!file.seek(0)) fatalError(errCannotRead, FileState.readingName);
    uint8_t chunk[platform::Stream::defaultBufferSize];
    while (count > 0) {
        const std::size_t k = std::min<std::size_t>(count, sizeof chunk);
        if (file.read(chunk, k) != k) fatalError(errCannotRead, FileState.readingName);
        if (!archive.write(chunk, k)) fatalError(errCannotWrite, FileState.tempArchiveName);
        count -= static_cast<uint32_t>(k);
    }
}

}  // namespace

void writeHeader(const MemberHeader& header) {
    headerPosition = FileState.tempArchiveStream->tell();
    writeHeaderBytes(header);
}

void finishHeader(MemberHeader& header, CoderContext& coder) {
    platform::Stream& archive = *FileState.tempArchiveStream;
    const std::string& archiveName = FileState.tempArchiveName;
    // The original size is what the encoder really read, so the header and the data agree
    // even when the file changed size after initHeader measured it.
    const EngineIoRecord& io = coder.EngineIo;
    const uint32_t original = io.frozenSize;
    header.setOriginalSize(original);
    header.setPackedSize(io.packedSize);
    header.setCrc(io.crc);
    const bool stored = original <= io.packedSize;
    if (stored) {
        header.setMethod(MethodId[methodStored]);
        header.setPackedSize(original);
    }
    header.bytes[headerField::checksum] = headerChecksum(header);

    // A member still wholly in the archive's buffer (a small one) is completed there, a stored
    // copy in place of its packed data too, so that only the finished member is written out.
    if (archive.rewritePending(headerPosition, header.bytes, header.length())) {
        if (stored) {
            archive.dropPendingFrom(headerPosition + static_cast<int64_t>(header.length()));
            copyStoredBytes(original);
        }
        if (!archive.flush()) fatalError(errCannotWrite, archiveName);
        return;
    }

    // The placeholder written before the data is replaced; this write is checked like every
    // other, since a placeholder left behind would hide this member and all that follow.
    const int64_t end = archive.tell();
    if (!archive.seek(headerPosition)) fatalError(errCannotWrite, archiveName);
    writeHeaderBytes(header);
    if (!archive.flush()) fatalError(errCannotWrite, archiveName);

    if (!stored) {
        if (!archive.seek(end)) fatalError(errCannotWrite, archiveName);
        return;
    }
    // Stored: the file's bytes replace the packed data, which the copy cuts off behind them.
    platform::Stream& file = *FileState.memberStream;
    if (!file.seek(0)) fatalError(errCannotRead, FileState.readingName);
    if (original > 0) {
        copyWithCrc(coder, file, archive, original);
        return;
    }
    // Nothing to copy: the copy would not cut, so cut here behind the header.
    if (!archive.syncFile() || platform::truncateAtPosition(archive.handle()) != platform::Status::ok)
        fatalError(errCannotWrite, archiveName);
    archive.reseat();
}

uint32_t memberTime(const MemberHeader& header) { return header.word32(headerField::time); }

DisplayTime decodeTime(uint16_t date, uint16_t time) {
    DisplayTime t;
    t.year = (((date >> 9) & 0x7F) + 80) % 100;
    t.month = (date >> 5) & 0x0F;
    t.day = date & 0x1F;
    t.hour = (time >> 11) & 0x1F;
    t.minute = (time >> 5) & 0x3F;
    t.second = (time & 0x1F) * 2;
    return t;
}

uint32_t compressionRatio(uint32_t part, uint32_t whole) {
    if (whole == 0) return 0;
    int k = 0;
    while (k < 3 && part < 0x19999999u) {
        part *= 10;
        ++k;
    }
    for (int i = k; i < 3; ++i) whole /= 10;
    // Only pairs that damaged headers give reduce whole to 0; they show as 0.
    if (whole == 0) return 0;
    return (part + whole / 2) / whole;
}
