// Engine-internal parts of the byte paths: the decoders' output block with its inline fast
// path, and the seam through which progress marks leave (tests capture them there).
#pragma once

#include <cstdint>

#include "engine/engine_io.h"

// The decoders' output collects bytes here. While limit is 4096 a byte is simply appended;
// limit 0 sends every byte through writeOutputByteSlow, which is how a member starts (it
// decides between the block case and the console case) and how the console case stays.
struct OutputBlockRecord {
    uint8_t bytes[blockSize];
    uint32_t count = 0;
    uint32_t limit = 0;
    bool started = false;
    bool console = false;
};
extern OutputBlockRecord OutputBlock;

void writeOutputByteSlow(uint8_t b);

inline void putOutputByte(uint8_t b) {
    if (OutputBlock.count < OutputBlock.limit) {
        OutputBlock.bytes[OutputBlock.count++] = b;
        return;
    }
    writeOutputByteSlow(b);
}

// Where tick() sends a progress mark; platform::writeErrorByte unless a test replaces it.
using ProgressMarkWriter = void (*)(char mark);
extern ProgressMarkWriter progressMarkWriter;
