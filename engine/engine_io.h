// The engine's I/O record, the progress meter and the byte paths of member data. Every coder
// context (engine/coder_context.h) has its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream.h"

// Filled by the caller before each member; read back afterwards.
struct EngineIoRecord {
    platform::Stream* input = nullptr;   // the file being frozen, or the archive at a member's data
    platform::Stream* output = nullptr;  // the new archive, or the target of extraction
    int64_t remaining = 0;               // decoders: bytes still to produce (may go below 0)
    // Decoders: the member's packed bytes, beyond which nothing is read. The default leaves the
    // end of the file as the only bound.
    uint32_t packedLimit = UINT32_MAX;
    uint16_t crc = 0;                    // CRC-16 of the member's uncompressed data
    uint32_t packedSize = 0;             // bytes written by the bit writer for this member
    bool crcCopy = false;                // copyWithCrc works in 4096-byte chunks with CRC and ticks
    uint32_t frozenSize = 0;             // freezing: bytes really read from the input
    // Freezing: the input's bytes that the member takes, read no further (the length the file
    // had when it was opened, so that one growing while it is read cannot keep the encoder
    // reading). The default leaves the end of the file as the only bound.
    uint32_t inputLimit = UINT32_MAX;
};

// Progress bar counters of the member in hand. "Never" is the largest value.
struct ProgressMeterRecord {
    uint32_t blocksDone = 0;
    uint32_t nextMark = 0;
    uint32_t blockCount = 0;
};

// Marks held back while their blocks wait to be written: bit k of due for the k-th tick since
// the hold began. At most one write's worth of blocks is held.
struct MarkHoldRecord {
    bool on = false;
    uint32_t ticks = 0;
    uint32_t due = 0;
};

inline constexpr uint32_t neverMark = 0xFFFFFFFF;
inline constexpr char ProgressMark = static_cast<char>(0xDB);
inline constexpr std::size_t blockSize = 4096;
// copyWithCrc's transfer size when it takes no CRC.
inline constexpr std::size_t plainCopyChunk = 40960;

// Where tick() sends a progress mark.
using ProgressMarkWriter = void (*)(char mark);

struct CoderContext;

// One step of the progress bar: prints a mark when it is due (or holds it, see MarkHold).
void tick(CoderContext& coder);
// Holds the marks of the ticks to come until writeHeldBlocks writes their blocks.
void holdMarks(CoderContext& coder);
// Writes the blocks whose marks are held to output, then draws those marks and begins the hold
// anew; a write that fails draws only the marks of the blocks up to the failing one. False
// when the write failed.
bool writeHeldBlocks(CoderContext& coder, platform::Stream& output, const uint8_t* bytes, std::size_t count);
// The hold ends, its marks drawn.
void endMarkHold(CoderContext& coder);
// One tick, then the bytes added to EngineIo.crc; nothing at all for count 0.
void crcBlock(CoderContext& coder, const uint8_t* bytes, std::size_t count);

// The freeze encoder's input: the next byte of EngineIo.input, or -1 at its end or once
// EngineIo.inputLimit bytes are read. Each refill of the 4096-byte buffer runs crcBlock over
// the bytes it brought.
int readInputByte(CoderContext& coder);
// Forgets buffered input (called when a new member starts).
void resetInput(CoderContext& coder);

// The decoders' output path, collecting 4096-byte blocks; finishOutput ends a member.
void writeOutputByte(CoderContext& coder, uint8_t b);
void finishOutput(CoderContext& coder);

// Copies count bytes between the streams' current positions, below their buffers; cuts the
// destination there; with EngineIo.crcCopy in 4096-byte chunks with CRC and ticks. The
// context's discard flag leaves the destination unwritten.
void copyWithCrc(CoderContext& coder, platform::Stream& source, platform::Stream& destination, uint32_t count);
