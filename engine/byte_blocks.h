// The freeze encoder's input block and the decoders' output block: each coder context's
// 4096-byte buffers of member data. Their fast paths are in engine/engine_io_internal.h.
#pragma once

#include <cstdint>

#include "engine/engine_io.h"

// bytes[pos .. end) are still to come. It remembers the end once a refill comes back short:
// the encoder asks on for up to 60 bytes after it, and the file is not asked again.
struct InputBlockRecord {
    uint8_t bytes[blockSize];
    uint32_t pos = 0;
    uint32_t end = 0;
    bool ended = false;
};

// The decoders' output collects bytes here: the CRC and the ticks take them 4096 at a time, the
// stream 16 blocks at a time, so that a file is written in few calls (the blocks' marks held
// until their write, see MarkHoldRecord). While count is below
// limit, the end of the block being filled, a byte is simply appended; limit 0 sends every
// byte through writeOutputByteSlow, which is how a member starts (it decides between the block
// case and the console case) and how the console case stays.
inline constexpr std::size_t outputWriteSize = 16 * blockSize;
struct OutputBlockRecord {
    uint8_t bytes[outputWriteSize];
    uint32_t count = 0;
    uint32_t limit = 0;
    bool started = false;
    bool console = false;
};
