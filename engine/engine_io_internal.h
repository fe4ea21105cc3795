// Engine-internal parts of the byte paths: the freeze input block and the decoders' output
// block with their inline fast paths, and the seam through which progress marks leave (tests
// capture them there).
#pragma once

#include <cassert>
#include <cstdint>

#include "engine/engine_io.h"

// The freeze encoder's input block: bytes[pos .. end) are still to come. takeInputByte is
// readInputByte with its common case inline; readInputByteSlow refills the block (with the
// CRC and the tick) or meets the end of input. It remembers the end once a refill comes back
// short: the encoder asks on for up to 60 bytes after it, and the file is not asked again.
struct InputBlockRecord {
    uint8_t bytes[blockSize];
    uint32_t pos = 0;
    uint32_t end = 0;
    bool ended = false;
};
extern InputBlockRecord InputBlock;

int readInputByteSlow();

inline int takeInputByte() {
    if (InputBlock.pos < InputBlock.end) return InputBlock.bytes[InputBlock.pos++];
    return readInputByteSlow();
}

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

// A decoder's own copy of the output block's fill level, kept in registers in its loop: a byte
// goes straight into OutputBlock.bytes while there is room, everything else (the first byte of
// a member, a full block, the console case) through writeOutputByteSlow. sync() hands the
// level back before finishOutput.
class OutputCursor {
public:
    OutputCursor() : count_(OutputBlock.count), limit_(OutputBlock.limit) {}

    void put(uint8_t b) {
        if (count_ < limit_) {
            OutputBlock.bytes[count_++] = b;
            return;
        }
        OutputBlock.count = count_;
        writeOutputByteSlow(b);
        count_ = OutputBlock.count;
        limit_ = OutputBlock.limit;
    }

    bool hasRoomFor(unsigned n) const { return count_ + n <= limit_; }

    // Takes n bytes of room (there must be so much) for the caller to fill at once.
    uint8_t* reserve(unsigned n) {
        assert(hasRoomFor(n));
        uint8_t* const at = OutputBlock.bytes + count_;
        count_ += n;
        return at;
    }

    // Hands back the last n bytes of the room just reserved; what was put there is dropped.
    void giveBack(unsigned n) {
        assert(n <= count_);
        count_ -= n;
    }

    void sync() const { OutputBlock.count = count_; }

private:
    uint32_t count_;
    uint32_t limit_;
};

// Where tick() sends a progress mark; platform::writeErrorByte unless a test replaces it.
using ProgressMarkWriter = void (*)(char mark);
extern ProgressMarkWriter progressMarkWriter;
