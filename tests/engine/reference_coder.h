// A plain, deliberately unoptimised "-zv1-" and "-lz5-" coder working on byte vectors, written
// step by step from the algorithm's description. The tests hold the engine to it byte for byte.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

using Bytes = std::vector<uint8_t>;

// The bit writer with its 16-bit pending word and its count, step by step.
struct PlainBitWriter {
    Bytes out;
    uint16_t pending = 0;
    int count = 0;
    void putBits(int n, uint16_t code) {
        pending = static_cast<uint16_t>(pending | (code >> count));
        count += n;
        if (count < 8) return;
        out.push_back(static_cast<uint8_t>(pending >> 8));
        count -= 8;
        if (count < 8) {
            pending = static_cast<uint16_t>(pending << 8);
            return;
        }
        out.push_back(static_cast<uint8_t>(pending));
        count -= 8;
        pending = static_cast<uint16_t>(code << (n - count));
    }
    void flush() {
        if (count > 0) out.push_back(static_cast<uint8_t>(pending >> 8));
    }
};

// The bit reader with its two refills and their fill bytes past the end.
struct PlainBitReader {
    const Bytes& in;
    std::size_t pos = 0;
    uint16_t word = 0;
    int count = 0;
    int next(int pastEnd) { return pos < in.size() ? in[pos++] : (++pos, pastEnd); }
    void refill16() {
        const int b1 = next(0xFF);
        const int b2 = next(0xFF);
        word = static_cast<uint16_t>(b1 * 256 + b2);
        count = 16;
    }
    void refill8() {
        const int b = next(0x00);
        word = static_cast<uint16_t>(word | (b << (8 - count)));
        count += 8;
    }
    int symbolBit() {
        if (count == 0) refill16();
        const int bit = (word >> 15) & 1;
        word = static_cast<uint16_t>(word << 1);
        --count;
        if (count == 0) refill16();
        return bit;
    }
    int bits(int n) {
        if (count <= 8) refill8();
        const int v = word >> (16 - n);
        word = static_cast<uint16_t>(word << n);
        count -= n;
        return v;
    }
};

// CRC-16/ARC computed bit by bit, without a table.
uint16_t crc16(const Bytes& data);

// What outlives one member: the 59 bytes repeated behind the window (zero at start).
struct CoderState {
    uint8_t twins[59] = {};
};

struct Frozen {
    Bytes packed;
    uint16_t crc = 0;
    std::vector<int> itemLengths;  // what each coded item covers: 1 for a literal, or the match length
};
Frozen freeze(CoderState& state, const Bytes& input);

// Decodes with the bit reader's exact fill bytes past the end of packed, and stops before an
// item that used any of them.
Bytes melt(const Bytes& packed, uint32_t originalSize);
Bytes unpackLz5(const Bytes& packed, uint32_t originalSize);

// The adaptive model alone, for comparing trees after each symbol.
struct Model {
    uint16_t freq[628];
    uint16_t parent[941];
    uint16_t child[627];
    Model();
    void update(int sym);
    void rebuild();
    // The code of sym as a string of '0' and '1'.
    std::vector<int> codeOf(int sym) const;
};

// The bytes of a symbol sequence coded from the reset (long codes split as the writer needs).
Bytes encodeSymbols(const std::vector<int>& symbols);

}  // namespace reference
