// The freeze encoder's sink: the packed bytes of one member, through the bit writer into
// coder.EngineIo.output, counted in EngineIo.packedSize.
#pragma once

#include <cstdint>

#include "core/messages.h"
#include "engine/coder_context.h"

class PackedOutput {
public:
    explicit PackedOutput(CoderContext& coder) : coder_(coder), output_(*coder.EngineIo.output) {}

    void putByte(uint8_t b) {
        if (!output_.putByte(b)) failCoder(coder_, errCannotWrite);
        ++coder_.EngineIo.packedSize;
    }

private:
    CoderContext& coder_;
    platform::Stream& output_;
};

// A context's bit writer into its EngineIo.output, as the coders call it.
inline void putBits(CoderContext& coder, int n, uint16_t code) {
    PackedOutput out(coder);
    coder.bitWriter.putBits(out, n, code);
}
inline void flushBits(CoderContext& coder) {
    PackedOutput out(coder);
    coder.bitWriter.flushBits(out);
}
