#include "engine/prefix_table.h"

#include <cassert>
#include <cstring>

namespace {

constexpr uint16_t placeOf(int length, unsigned code) { return static_cast<uint16_t>((length + 1) << 8 | code); }
constexpr int lengthOfPlace(uint16_t place) { return (place >> 8) - 1; }
constexpr unsigned codeOfPlace(uint16_t place) { return place & 0xFF; }

// The position p has sunk `bits` levels down or more: it and the positions below it
// that still have a place lose it.
void forget(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h, unsigned p) {
    if (table.place[p] == 0) return;
    table.place[p] = 0;
    const unsigned c = h.childNode[p];
    if (c < NodeCount) {
        forget(table, h, c);
        forget(table, h, c + 1);
    }
}

// The entries that begin with the `length` bits `code` (length < bits, first bit most
// significant), whose walk has come to position p: all of them get p when p is a leaf, else
// those of each child are filled in turn. Each position passed gets its place; the ones
// `bits` levels down lose theirs, which they may have had before an exchange hung them lower.
void fill(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h, unsigned p, int length, unsigned code) {
    table.place[p] = placeOf(length, code);
    const unsigned c = h.childNode[p];
    if (c >= NodeCount) {
        const unsigned first = code << (table.bits - length);
        const auto value = static_cast<uint16_t>(p | length << prefixLengthShift);
        for (unsigned i = 0; i < 1u << (table.bits - length); ++i) table.entry[first + i] = value;
    } else if (length == table.bits - 1) {  // the children end the walks
        table.entry[code << 1] = static_cast<uint16_t>(c | table.bits << prefixLengthShift);
        table.entry[code << 1 | 1] = static_cast<uint16_t>((c + 1) | table.bits << prefixLengthShift);
        forget(table, h, c);
        forget(table, h, c + 1);
    } else {
        fill(table, h, c, length + 1, code << 1);
        fill(table, h, c + 1, length + 1, code << 1 | 1);
    }
}

void walkBelow(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h, unsigned p) {
    fill(table, h, p, lengthOfPlace(table.place[p]), codeOfPlace(table.place[p]));
}

// A position without a place after an exchange: the nodes now below it, which may come
// from a place higher up, lose theirs.
void forgetBelow(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h, unsigned p) {
    const unsigned c = h.childNode[p];
    if (c < NodeCount) {
        forget(table, h, c);
        forget(table, h, c + 1);
    }
}

}  // namespace

void buildPrefixTable(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h, int bits) {
    assert(bits >= 1 && bits <= settledTreeBits);
    table.bits = bits;
    std::memset(table.place, 0, sizeof table.place);
    table.pendingWalk = noPendingWalk;
    fill(table, h, RootNode, 0, 0);
}

void repairPrefixTable(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h, unsigned p, unsigned l) {
    // A walk still waiting lies below p, which has a place then, and comes under l now.
    if (table.place[p] != 0) {
        walkBelow(table, h, p);
    } else {
        forgetBelow(table, h, p);
    }
    if (table.place[l] != 0) {
        table.pendingWalk = l;
    } else {
        forgetBelow(table, h, l);
        table.pendingWalk = noPendingWalk;
    }
}

void finishPrefixTableRepair(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h) {
    walkBelow(table, h, table.pendingWalk);
    table.pendingWalk = noPendingWalk;
}

bool prefixTableIsSound(const PrefixTableRecord& table, const AdaptiveHuffmanRecord& h) {
    if (table.pendingWalk != noPendingWalk) return false;
    for (unsigned prefix = 0; prefix < 1u << table.bits; ++prefix) {
        unsigned p = RootNode;
        int length = 0;
        while (length < table.bits && h.childNode[p] < NodeCount) {
            p = h.childNode[p] + ((prefix >> (table.bits - 1 - length)) & 1);
            ++length;
        }
        if (table.entry[prefix] != (p | length << prefixLengthShift)) return false;
    }
    // The places from the root down: a parent sits above its children.
    uint16_t place[NodeCount] = {};
    place[RootNode] = placeOf(0, 0);
    for (int p = RootNode; p >= 0; --p) {
        const unsigned c = h.childNode[p];
        const int length = lengthOfPlace(place[p]);
        if (place[p] == 0 || c >= NodeCount || length == table.bits - 1) continue;
        place[c] = placeOf(length + 1, codeOfPlace(place[p]) << 1);
        place[c + 1] = placeOf(length + 1, codeOfPlace(place[p]) << 1 | 1);
    }
    return std::memcmp(place, table.place, sizeof place) == 0;
}
