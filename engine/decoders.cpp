#include "engine/decoders.h"

#include <cstring>

#include "engine/bit_io.h"
#include "engine/engine_io.h"
#include "engine/engine_io_internal.h"
#include "engine/huffman.h"

// Zero at program start; the 59 bytes behind the window keep what the last frozen member
// left (fillInitialWindow does not touch them).
uint8_t SlidingWindow[WindowSize + 59];

namespace {

constexpr unsigned windowMask = WindowSize - 1;

// Copies a match byte by byte: a distance shorter than the length repeats the latest bytes.
inline void copyMatchByBytes(unsigned from, unsigned& r, unsigned length, OutputCursor& out) {
    uint8_t* const window = SlidingWindow;
    for (unsigned n = 0; n < length; ++n) {
        const uint8_t b = window[from];
        window[r] = b;
        out.put(b);
        from = (from + 1) & windowMask;
        r = (r + 1) & windowMask;
    }
}

// The same copy eight bytes at a time, for a match of eight bytes or more that wraps around
// neither end of the window and fits into the output block, with its source at least a match
// length away from where it goes on either side: source and destination do not overlap, so
// the order of the copy does not matter. Each group goes to the window and to the output from
// one load. The last group may overlap the one before and then writes the same values again;
// nothing past the match is touched.
void copyLongMatch(unsigned from, unsigned& r, unsigned length, OutputCursor& out) {
    const unsigned distance = (r - from) & windowMask;
    const bool inGroups = length >= 8 && distance >= length && distance <= WindowSize - length &&
                          from + length <= WindowSize && r + length <= WindowSize && out.hasRoomFor(length);
    if (!inGroups) {
        copyMatchByBytes(from, r, length, out);
        return;
    }
    uint8_t* const to = SlidingWindow + r;
    uint8_t* const toOutput = out.reserve(length);
    const uint8_t* const source = SlidingWindow + from;
    auto copyGroup = [&](unsigned i) {
        uint64_t group;
        std::memcpy(&group, source + i, 8);
        std::memcpy(to + i, &group, 8);
        std::memcpy(toOutput + i, &group, 8);
    };
    for (unsigned i = 0; i < length - 8; i += 8) copyGroup(i);
    copyGroup(length - 8);
    r = (r + length) & windowMask;
}

// A match shorter than eight bytes, wrapping around neither end of the window within eight
// bytes, with its source at least a match length behind (or anywhere ahead of) where it goes,
// and eight bytes of room in the output block: one load of eight source bytes, which the
// byte-by-byte copy would read unchanged. The window takes the first length of them, its
// other bytes merged back unchanged; the output block takes all eight, the bytes past the
// match being overwritten by what follows.
inline bool copyShortMatch(unsigned from, unsigned& r, unsigned length, OutputCursor& out) {
    static constexpr uint8_t keepBytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const unsigned distance = (r - from) & windowMask;
    if (length >= 8 || distance < length || from > WindowSize - 8 || r > WindowSize - 8 || !out.hasRoomFor(8))
        return false;
    uint64_t group, old, keep;
    std::memcpy(&group, SlidingWindow + from, 8);
    std::memcpy(&old, SlidingWindow + r, 8);
    std::memcpy(&keep, keepBytes + 8 - length, 8);  // 0xFF where the window keeps its old byte
    const uint64_t merged = (group & ~keep) | (old & keep);
    std::memcpy(SlidingWindow + r, &merged, 8);
    std::memcpy(out.reserve(8), &group, 8);
    out.giveBack(8 - length);
    r += length;
    return true;
}

inline void copyMatch(unsigned from, unsigned& r, unsigned length, OutputCursor& out) {
    if (!copyShortMatch(from, r, length, out)) copyLongMatch(from, r, length, out);
}

inline void putLiteral(uint8_t b, unsigned& r, OutputCursor& out) {
    SlidingWindow[r] = b;
    out.put(b);
    r = (r + 1) & windowMask;
}

// An "-lz5-" byte; past the end of the archive 0xFF.
inline uint8_t readPackedByte(platform::Stream& in) {
    const int b = in.getByte();
    return static_cast<uint8_t>(b < 0 ? 0xFF : b);
}

}  // namespace

void fillInitialWindow() {
    uint8_t* const window = SlidingWindow;
    for (int v = 0; v < 256; ++v) std::memset(window + 13 * v, v, 13);
    for (int v = 0; v < 256; ++v) {
        window[3328 + v] = static_cast<uint8_t>(v);
        window[3584 + v] = static_cast<uint8_t>(255 - v);
    }
    std::memset(window + 3840, 0x00, 128);
    std::memset(window + 3968, 0x20, 128);
}

void meltMember() {
    if (EngineIo.remaining == 0) {
        finishOutput();
        return;
    }
    resetHuffman();
    fillInitialWindow();
    platform::Stream& in = *EngineIo.input;
    BitReader reader = bitReader;
    OutputCursor out;
    int64_t remaining = EngineIo.remaining;
    unsigned r = FreezeStart;
    do {
        const int sym = decodeSymbolFrom(reader, in);
        if (sym < 256) {
            putLiteral(static_cast<uint8_t>(sym), r, out);
            --remaining;
        } else {
            const unsigned distance = static_cast<unsigned>(decodePositionFrom(reader, in)) + 1;
            const int length = sym - MatchSymbolBase;
            remaining -= length;
            copyMatch((r - distance) & windowMask, r, length, out);
        }
    } while (remaining > 0);
    EngineIo.remaining = remaining;
    bitReader = reader;
    out.sync();
    finishOutput();
}

void unpackLz5Member() {
    if (EngineIo.remaining == 0) {
        finishOutput();
        return;
    }
    fillInitialWindow();
    platform::Stream& in = *EngineIo.input;
    OutputCursor out;
    int64_t remaining = EngineIo.remaining;
    unsigned r = Lz5Start;
    unsigned flags = 0;  // the flag byte's bits not yet used, above a 1 that marks their end
    do {
        if (flags <= 1) flags = 0x100u | readPackedByte(in);
        const uint8_t a = readPackedByte(in);
        const bool literal = flags & 1;
        flags >>= 1;
        if (literal) {
            putLiteral(a, r, out);
            --remaining;
        } else {
            const uint8_t b = readPackedByte(in);
            const unsigned from = a | (b >> 4u) << 8;
            const int length = (b & 0x0F) + 3;
            remaining -= length;
            copyMatch(from, r, length, out);
        }
    } while (remaining > 0);
    EngineIo.remaining = remaining;
    out.sync();
    finishOutput();
}
