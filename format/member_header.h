// The member header: its raw on-disk bytes and the routines every archive walk shares
// (reading and checking, finding the first header behind a prefix, building, writing and
// completing a new header, method lookup, time stamps and the compression ratio).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/helper_files.h"
#include "platform/stream.h"

struct CoderContext;

// Header field offsets. All numbers are little-endian.
namespace headerField {
inline constexpr std::size_t size = 0;          // S: header bytes after offset 1
inline constexpr std::size_t checksum = 1;      // sum of the S bytes from offset 2, modulo 256
inline constexpr std::size_t method = 2;        // 5 ASCII characters
inline constexpr std::size_t packedSize = 7;    // 32-bit
inline constexpr std::size_t originalSize = 11; // 32-bit
inline constexpr std::size_t time = 15;         // DOS time word
inline constexpr std::size_t date = 17;         // DOS date word
inline constexpr std::size_t attributes = 19;   // DOS attribute word (the high byte is 0 as written)
inline constexpr std::size_t nameLength = 21;   // n
inline constexpr std::size_t name = 22;         // n bytes, then the CRC when S - n = 22
}  // namespace headerField

inline constexpr std::size_t headerBufferSize = 101;
inline constexpr int maxHeaderSize = 98;               // the largest S accepted
inline constexpr std::size_t maxStoredNameLength = 76; // the longest name a header with CRC holds
inline constexpr std::size_t memberNameSize = 79;      // 78 name bytes and the terminator

// One header exactly as it stands on disk, from the size byte on.
struct MemberHeader {
    uint8_t bytes[headerBufferSize] = {};

    int size() const { return bytes[headerField::size]; }
    int nameLength() const { return bytes[headerField::nameLength]; }
    // The bytes that make up the header on disk: S + 2.
    std::size_t length() const { return static_cast<std::size_t>(size()) + 2; }
    std::string_view method() const { return {reinterpret_cast<const char*>(bytes + headerField::method), 5}; }

    uint32_t packedSize() const { return word32(headerField::packedSize); }
    uint32_t originalSize() const { return word32(headerField::originalSize); }
    uint16_t time() const { return word16(headerField::time); }
    uint16_t date() const { return word16(headerField::date); }
    uint16_t attributes() const { return word16(headerField::attributes); }
    // Headers of the older form (S - n other than 22) carry no CRC field.
    bool hasCrc() const { return size() - nameLength() == 22; }
    uint16_t crc() const { return word16(headerField::name + nameLength()); }

    void setPackedSize(uint32_t v) { setWord32(headerField::packedSize, v); }
    void setOriginalSize(uint32_t v) { setWord32(headerField::originalSize, v); }
    void setCrc(uint16_t v) { setWord16(headerField::name + nameLength(), v); }
    void setMethod(std::string_view id);

    uint16_t word16(std::size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    uint32_t word32(std::size_t at) const { return word16(at) | static_cast<uint32_t>(word16(at + 2)) << 16; }
    void setWord16(std::size_t at, uint16_t v);
    void setWord32(std::size_t at, uint32_t v);
};

// The member read from an archive, and the header built for a file being added.
extern MemberHeader oldHeader;
extern MemberHeader newHeader;
// The stored name of the header read last, terminated, and its part after the directory.
extern char memberName[memberNameSize];
extern const char* bareName;
// Where writeHeader last put a header in the temporary archive.
extern int64_t headerPosition;
// The headers, the member name and headerPosition as at program start, and the reading
// commands' archive closed: a run starts from no member.
void resetMemberHeaders();

// The method table; a method's position is its index.
inline constexpr const char* MethodId[4] = {"-lz4-", "-lz5-", "-zv0-", "-zv1-"};
enum MethodIndex { methodLz4 = 0, methodLz5 = 1, methodStored = 2, methodFrozen = 3 };

uint8_t headerChecksum(const MemberHeader& header);
// Reads the next header from the stream's position; false at the end marker, the end of the
// file, and for any header that fails its checks. Fills memberName and bareName.
bool readHeader(platform::Stream& stream, MemberHeader& header);
// The same reading and checks without memberName and bareName, for a walk beside the
// command's own (on any thread).
bool readHeaderOnly(platform::Stream& stream, MemberHeader& header);
// The stored name that readHeader puts into memberName, within the header's bytes.
std::string_view storedNameOf(const MemberHeader& header);
// The reading commands look for an archive's first header in its first
// firstHeaderSearchLength bytes; a candidate's test takes 8 of them, so the last offset where
// it can be found is lastFirstHeaderOffset. The SFX stubs' build takes this number from here.
inline constexpr std::size_t firstHeaderSearchLength = 2048;
inline constexpr std::size_t lastFirstHeaderOffset = firstHeaderSearchLength - 8;
// True when the available bytes at `at` begin with what the first-header search takes for a
// header (the method's dashes and family letter, a size byte above 20, a checksum that holds
// over bytes in hand) that readHeader accepts as well.
bool isHeaderAt(const uint8_t* at, std::size_t available);
// Where the first header stands in bytes, an archive's first count bytes, or count when the
// search finds none. A candidate is checked only against bytes in hand: one whose header runs
// past count is no header.
std::size_t firstHeaderOffset(const uint8_t* bytes, std::size_t count);
// Opens CommandLine.archiveName as FileState.archiveStream, positioned at its first header.
platform::Stream& findFirstHeader();
// 0..3, or -1 for an unknown method.
int methodIndex(const MemberHeader& header);
// Decodes a member of the method of that index with the coder's EngineIo as set: melted,
// unpacked, or (stored and lz4) copied.
void decodeByMethod(CoderContext& coder, int method);

// Builds a header for a file as it was when it was opened (its length and time stamp). Names
// longer than maxStoredNameLength must be refused by the caller; a longer one is cut so the
// header fits.
void initHeader(std::string_view name, uint16_t attributeWord, const platform::FileFacts& facts, MemberHeader& header);
// Appends the header to FileState.tempArchiveStream and records headerPosition.
void writeHeader(const MemberHeader& header);
// Completes the placeholder header after coder froze the member, or turns the member into a
// stored one, copied through coder.
void finishHeader(MemberHeader& header, CoderContext& coder);

// Date in the high half, time in the low half: newer is greater.
uint32_t memberTime(const MemberHeader& header);

// A DOS time stamp taken apart for display; the year has two digits.
struct DisplayTime {
    int year, month, day, hour, minute, second;
};
DisplayTime decodeTime(uint16_t date, uint16_t time);

// part relative to whole in tenths of a percent, rounded, in 32-bit arithmetic.
uint32_t compressionRatio(uint32_t part, uint32_t whole);
