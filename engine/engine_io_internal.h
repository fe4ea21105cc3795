// Engine-internal parts of the byte paths: the inline fast paths of a coder context's freeze
// input block and decoders' output block.
#pragma once

#include <cassert>
#include <cstdint>

#include "engine/coder_context.h"

// readInputByte with its common case inline; readInputByteSlow refills the block (with the
// CRC and the tick) or meets the end of input.
int readInputByteSlow(CoderContext& coder);

inline int takeInputByte(CoderContext& coder) {
    InputBlockRecord& in = coder.inputBlock;
    if (in.pos < in.end) return in.bytes[in.pos++];
    return readInputByteSlow(coder);
}

void writeOutputByteSlow(CoderContext& coder, uint8_t b);

// A decoder's own copy of the output block's fill level, kept in registers in its loop: a byte
// goes straight into the block while there is room, everything else (the first byte of a
// member, a full block, the console case) through writeOutputByteSlow. sync() hands the level
// back before finishOutput.
class OutputCursor {
public:
    explicit OutputCursor(CoderContext& coder)
        : coder_(coder), bytes_(coder.outputBlock.bytes), count_(coder.outputBlock.count), limit_(coder.outputBlock.limit) {}

    void put(uint8_t b) {
        if (count_ < limit_) {
            bytes_[count_++] = b;
            return;
        }
        coder_.outputBlock.count = count_;
        writeOutputByteSlow(coder_, b);
        count_ = coder_.outputBlock.count;
        limit_ = coder_.outputBlock.limit;
    }

    bool hasRoomFor(unsigned n) const { return count_ + n <= limit_; }

    // Takes n bytes of room (there must be so much) for the caller to fill at once.
    uint8_t* reserve(unsigned n) {
        assert(hasRoomFor(n));
        uint8_t* const at = bytes_ + count_;
        count_ += n;
        return at;
    }

    // Hands back the last n bytes of the room just reserved; what was put there is dropped.
    void giveBack(unsigned n) {
        assert(n <= count_);
        count_ -= n;
    }

    void sync() const { coder_.outputBlock.count = count_; }

private:
    CoderContext& coder_;
    uint8_t* const bytes_;
    uint32_t count_;
    uint32_t limit_;
};
