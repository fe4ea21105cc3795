// The decoders' source: one member's packed bytes, read from the archive in blocks and never
// past the member's end.
#pragma once

#include <cstdint>

#include "engine/engine_io.h"
#include "platform/stream.h"

// A report of a failed read: call(owner), which does not return.
struct ReadFailure {
    void (*call)(void* owner);
    void* owner;
};

// Gives the packed bytes of source in order, and -1 for every byte asked for beyond them, as a
// stream does at the end of its file. The end is packedLimit or the end of the file, whichever
// comes first; once it is met the file is not asked again, so reading on past it costs no
// system call. pastEnd() counts the bytes asked for beyond it, by which a decoder sees that it
// has used its member up. A failed read is reported to onReadFailure (a decoder's is its
// coder's failure). A decoder keeps it on its own stack, block included: the melt loop runs
// faster so than with one that lives in the coder context.
class PackedInput {
public:
    static constexpr uint32_t readSize = 16 * blockSize;  // few calls for a large member

    PackedInput(platform::Stream& source, uint32_t packedLimit, ReadFailure onReadFailure);

    int getByte() {
        if (pos_ < end_) return bytes_[pos_++];
        return refill();
    }

    uint32_t pastEnd() const { return pastEnd_; }

    // The block's bytes still to come, for a reader that takes several at once.
    const uint8_t* next() const { return bytes_ + pos_; }
    uint32_t buffered() const { return end_ - pos_; }
    void take(uint32_t n) { pos_ += n; }

private:
    int refill();

    ReadFailure onReadFailure_;
    platform::Stream& source_;
    uint32_t left_;        // packed bytes not yet taken from the source
    uint32_t pos_ = 0;     // bytes_[pos_ .. end_) are still to come
    uint32_t end_ = 0;
    uint32_t pastEnd_ = 0;
    uint8_t bytes_[readSize];
};
