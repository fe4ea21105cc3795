#include "engine/packed_input.h"

#include <algorithm>

PackedInput::PackedInput(platform::Stream& source, uint32_t packedLimit, ReadFailure onReadFailure)
    : onReadFailure_(onReadFailure), source_(source), left_(packedLimit) {}

int PackedInput::refill() {
    if (left_ > 0) {
        const uint32_t wanted = std::min<uint32_t>(left_, readSize);
        const auto got = static_cast<uint32_t>(source_.read(bytes_, wanted));
        // A failed read is no end of the data: it would pass for damage.
        if (source_.readFailed()) onReadFailure_.call(onReadFailure_.owner);
        left_ = got < wanted ? 0 : left_ - got;  // the end of the file ends the member too
        if (got > 0) {
            pos_ = 1;
            end_ = got;
            return bytes_[0];
        }
    }
    ++pastEnd_;
    return -1;
}
