// The bit writer of the freeze encoder and the bit reader of the melt decoder. Both pack bits
// most significant first; the packed data is the plain concatenation of all codes, the last
// byte completed with zero bits.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

// Writes to a byte sink: the PackedOutput of the member being frozen (engine/packed_output.h),
// or any type with putByte(uint8_t). The waiting bits sit right-aligned in a 64-bit word; a
// byte goes out as soon as it is complete, so at most 7 bits wait between calls.
class BitWriter {
public:
    void reset() {
        pending_ = 0;
        count_ = 0;
    }

    // Appends the top n bits (1 <= n <= 16) of code, whose lower 16 - n bits are zero.
    template <class Sink>
    void putBits(Sink& out, int n, uint16_t code) {
        assert(n >= 1 && n <= 16);
        assert((code & ((1u << (16 - n)) - 1)) == 0);
        putValue(out, n, code >> (16 - n));
    }

    // Appends the low n bits (1 <= n <= 25) of value, first the most significant of them.
    template <class Sink>
    void putValue(Sink& out, int n, uint32_t value) {
        assert(n >= 1 && n <= 25 && count_ < 8);
        pending_ = (pending_ << n) | value;
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            out.putByte(static_cast<uint8_t>(pending_ >> count_));
        }
    }

    // Writes the last partial byte, its free bits zero.
    template <class Sink>
    void flushBits(Sink& out) {
        if (count_ > 0) out.putByte(static_cast<uint8_t>(pending_ << (8 - count_)));
        count_ = 0;
        pending_ = 0;
    }

    int waitingBits() const { return count_; }

private:
    uint64_t pending_ = 0;
    int count_ = 0;
};

// The melt decoder's BitReader: the bits in order, taken from the source (the PackedInput of
// the member being melted) 8 bytes at a time into a 64-bit word, so a whole item is looked at
// with peek and taken with skip instead of one readSymbolBit or readBits call per step. Past
// the end it brings zero bytes (counted by the source's pastEnd): an item that used any bit of
// them is never produced, so their values are never seen. The word holds count valid bits
// left-aligned.
class WideBitReader {
public:
    // The longest item: a symbol code of at most 24 bits (the weight limit keeps the tree that
    // shallow) and a position code of at most 14.
    static constexpr int longestItem = 24 + 14;

    // A refill when fewer bits than the longest item wait; false once the source has brought
    // bytes past its end.
    template <class Source>
    bool topUp(Source& in) {
        return count_ >= longestItem || refill(in);
    }

    // At least 57 valid bits afterwards. False once the source has brought bytes past its end.
    template <class Source>
    bool refill(Source& in) {
        if (in.buffered() >= 8) {
            uint64_t v;
            std::memcpy(&v, in.next(), 8);
            word_ |= __builtin_bswap64(v) >> count_;
            const int bytes = (63 - count_) >> 3;
            in.take(static_cast<uint32_t>(bytes));
            // The bits below count are the next ones of the source, which the next refill
            // puts there again.
            count_ += 8 * bytes;
            return true;
        }
        while (count_ <= 56) {
            const int b = in.getByte();
            word_ |= static_cast<uint64_t>(b < 0 ? 0 : b) << (56 - count_);
            count_ += 8;
        }
        return in.pastEnd() == 0;
    }

    // The next n bits (1 <= n <= 57) as a number, the first bit most significant; skip drops them.
    unsigned peek(int n) const { return static_cast<unsigned>(word_ >> (64 - n)); }
    void skip(int n) {
        assert(n <= count_);
        word_ <<= n;
        count_ -= n;
    }
    unsigned takeBit() {
        assert(count_ > 0);
        const auto bit = static_cast<unsigned>(word_ >> 63);
        word_ <<= 1;
        --count_;
        return bit;
    }

    int validBits() const { return count_; }

private:
    uint64_t word_ = 0;
    int count_ = 0;
};
