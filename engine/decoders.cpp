#include "engine/decoders.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "core/messages.h"
#include "engine/bit_io.h"
#include "engine/coder_context.h"
#include "engine/engine_io.h"
#include "engine/engine_io_internal.h"
#include "engine/huffman.h"
#include "engine/packed_input.h"
#include "engine/prefix_table.h"

namespace {

// Copies a match byte by byte: a distance shorter than the length repeats the latest bytes.
inline void copyMatchByBytes(uint8_t* window, unsigned from, unsigned& r, unsigned length, OutputCursor& out) {
    for (unsigned n = 0; n < length; ++n) {
        const uint8_t b = window[from];
        window[r] = b;
        out.put(b);
        from = (from + 1) & windowMask;
        r = (r + 1) & windowMask;
    }
}

// The same copy eight bytes at a time, for a match of eight bytes or more that wraps around
// neither end of the window and fits into the output block, with its source at least eight
// bytes behind where it goes and at least a match length ahead of it: each group reads only
// bytes before the ones it writes, the source's own or those the groups before have written,
// which are the bytes the byte-by-byte copy reads. Each group goes to the window and to the
// output from one load. The last group may overlap the one before and then writes the same
// values again; nothing past the match is touched.
void copyLongMatch(uint8_t* window, unsigned from, unsigned& r, unsigned length, OutputCursor& out) {
    const unsigned distance = (r - from) & windowMask;
    const bool inGroups = length >= 8 && distance >= 8 && distance <= WindowSize - length &&
                          from + length <= WindowSize && r + length <= WindowSize && out.hasRoomFor(length);
    if (!inGroups) {
        copyMatchByBytes(window, from, r, length, out);
        return;
    }
    uint8_t* const to = window + r;
    uint8_t* const toOutput = out.reserve(length);
    const uint8_t* const source = window + from;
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
inline bool copyShortMatch(uint8_t* window, unsigned from, unsigned& r, unsigned length, OutputCursor& out) {
    static constexpr uint8_t keepBytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const unsigned distance = (r - from) & windowMask;
    if (length >= 8 || distance < length || from > WindowSize - 8 || r > WindowSize - 8 || !out.hasRoomFor(8))
        return false;
    uint64_t group, old, keep;
    std::memcpy(&group, window + from, 8);
    std::memcpy(&old, window + r, 8);
    std::memcpy(&keep, keepBytes + 8 - length, 8);  // 0xFF where the window keeps its old byte
    const uint64_t merged = (group & ~keep) | (old & keep);
    std::memcpy(window + r, &merged, 8);
    std::memcpy(out.reserve(8), &group, 8);
    out.giveBack(8 - length);
    r += length;
    return true;
}

inline void copyMatch(uint8_t* window, unsigned from, unsigned& r, unsigned length, OutputCursor& out) {
    if (!copyShortMatch(window, from, r, length, out)) copyLongMatch(window, from, r, length, out);
}

inline void putLiteral(uint8_t* window, uint8_t b, unsigned& r, OutputCursor& out) {
    window[r] = b;
    out.put(b);
    r = (r + 1) & windowMask;
}

// An "-lz5-" byte; past the end of the member's packed bytes 0xFF.
inline uint8_t readPackedByte(PackedInput& in) {
    const int b = in.getByte();
    return static_cast<uint8_t>(b < 0 ? 0xFF : b);
}

// A decoder stops before it produces an item that took any part of its code from beyond the
// member's packed bytes: sound data never does, so it decodes in full, while damaged data
// claiming a larger size than its bytes hold ends with them, not at that size.
//
// Melting reads ahead: the reader's word holds up to 63 bits that no code has used yet, which
// near the end of a sound member include bytes past its end. Those are look-ahead and must
// not stop it. The bits of bytes past the end are the last ones taken, so an item used some
// of them exactly when they outnumber the bits still waiting in the word.
inline bool usedBitsPastEnd(const WideBitReader& bits, const PackedInput& in) {
    return 8 * in.pastEnd() > static_cast<uint32_t>(bits.validBits());
}

// "-lz5-" reads no byte before an item needs it (a flag byte only when an item follows it), so
// a sound member takes exactly its packed bytes: any byte asked for beyond them is damage.
inline bool readPastEnd(const PackedInput& in) { return in.pastEnd() > 0; }

// A failed read of the packed data is the coder's failure.
ReadFailure readFailureOf(CoderContext& coder) {
    return {[](void* owner) { failCoder(*static_cast<CoderContext*>(owner), errCannotRead); }, &coder};
}

}  // namespace

void meltMember(CoderContext& coder) {
    EngineIoRecord& io = coder.EngineIo;
    if (io.remaining == 0) {
        finishOutput(coder);
        return;
    }
    AdaptiveHuffmanRecord& h = coder.AdaptiveHuffman;
    resetHuffman(h);
    PrefixTableRecord& table = coder.prefixTable;
    buildPrefixTable(table, h, youngTreeBits);
    fillInitialWindow(coder.SlidingWindow);
    uint8_t* const window = coder.SlidingWindow.bytes;
    PackedInput in(*io.input, io.packedLimit, readFailureOf(coder));
    WideBitReader bits;
    OutputCursor out(coder);
    int64_t remaining = io.remaining;
    unsigned r = FreezeStart;
    // Each item: r < 4096 is where the next byte goes, remaining > 0, and the reader holds
    // what the last item left. An item is produced whole, so the last one may carry the output
    // up to meltOverrun bytes past the size; remaining then ends below 0. While the reader has
    // taken only packed bytes no item can reach past them; from the refill that meets their
    // end on, each item is checked. The young tree's short table serves until the tree has
    // settled, then the long one (engine/prefix_table.h).
    assert(remaining > 0);
    auto item = [&](auto checked, auto prefixBits) __attribute__((always_inline)) {
        const int sym = decodeSymbol<decltype(prefixBits)::value>(h, table, bits);
        if (sym < 256) {
            if (checked && usedBitsPastEnd(bits, in)) return false;
            putLiteral(window, static_cast<uint8_t>(sym), r, out);
            --remaining;
        } else {
            const unsigned distance = decodePosition(bits) + 1;
            if (checked && usedBitsPastEnd(bits, in)) return false;
            const int length = sym - MatchSymbolBase;
            remaining -= length;
            copyMatch(window, (r - distance) & windowMask, r, length, out);
        }
        return true;
    };
    constexpr std::integral_constant<int, youngTreeBits> young{};
    constexpr std::integral_constant<int, settledTreeBits> settled{};
    bool withinPackedBytes = true;
    while (remaining > 0 && h.freq[RootNode] < settleWeight && (withinPackedBytes = bits.topUp(in)))
        item(std::false_type{}, young);
    if (remaining > 0) buildPrefixTable(table, h, settledTreeBits);
    while (remaining > 0 && withinPackedBytes && (withinPackedBytes = bits.topUp(in))) item(std::false_type{}, settled);
    if (!withinPackedBytes) {
        do {
            if (!item(std::true_type{}, settled)) break;
            bits.topUp(in);
        } while (remaining > 0);
    }
    io.remaining = remaining;
    out.sync();
    finishOutput(coder);
}

void unpackLz5Member(CoderContext& coder) {
    EngineIoRecord& io = coder.EngineIo;
    if (io.remaining == 0) {
        finishOutput(coder);
        return;
    }
    fillInitialWindow(coder.SlidingWindow);
    uint8_t* const window = coder.SlidingWindow.bytes;
    PackedInput in(*io.input, io.packedLimit, readFailureOf(coder));
    OutputCursor out(coder);
    int64_t remaining = io.remaining;
    unsigned r = Lz5Start;
    unsigned flags = 0;  // the flag byte's bits not yet used, above a 1 that marks their end
    // Each round: r < 4096, remaining > 0, and the next packed byte is an item's first, or a
    // flag byte when flags has run out. A match of up to 18 bytes is copied whole: the output
    // may end up to lz5Overrun bytes past the size.
    assert(remaining > 0);
    do {
        if (flags <= 1) flags = 0x100u | readPackedByte(in);
        const uint8_t a = readPackedByte(in);
        const bool literal = flags & 1;
        flags >>= 1;
        if (literal) {
            if (readPastEnd(in)) break;
            putLiteral(window, a, r, out);
            --remaining;
        } else {
            const uint8_t b = readPackedByte(in);
            if (readPastEnd(in)) break;
            const unsigned from = a | (b >> 4u) << 8;
            const int length = (b & 0x0F) + 3;
            remaining -= length;
            copyMatch(window, from, r, length, out);
        }
    } while (remaining > 0);
    io.remaining = remaining;
    out.sync();
    finishOutput(coder);
}

void copyStoredMember(CoderContext& coder) {
    EngineIoRecord& io = coder.EngineIo;
    platform::Stream& in = *io.input;
    // No more than the packed bytes, and no more than the archive still holds: a member cut
    // short is copied as far as it goes and left to the CRC check.
    int64_t count = std::min<int64_t>(io.remaining, io.packedLimit);
    const int64_t fileEnd = count > 0 ? in.size() : -1;
    if (fileEnd >= 0) count = std::clamp<int64_t>(fileEnd - in.tell(), 0, count);
    io.crcCopy = true;
    copyWithCrc(coder, in, *io.output, static_cast<uint32_t>(count));
    io.crcCopy = false;
    io.remaining -= count;
}
