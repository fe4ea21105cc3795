#include "engine/prefix_table.h"

#include <cstring>

namespace {

// The entries that begin with the `length` bits `code` (first bit most significant), whose
// walk has come to position p: all of them get p when p is a leaf or the 8 bits are used up,
// else those of each child are filled in turn.
void fill(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h, unsigned p, int length, unsigned code) {
    if (length < prefixBits) {
        table.inTable[p] = 1;
        const unsigned c = h.childNode[p];
        if (c < NodeCount) {
            if (length == prefixBits - 1) {  // the children end the walks
                table.entry[code << 1] = static_cast<uint16_t>(c | prefixBits << prefixLengthShift);
                table.entry[code << 1 | 1] = static_cast<uint16_t>((c + 1) | prefixBits << prefixLengthShift);
                return;
            }
            fill(table, h, c, length + 1, code << 1);
            fill(table, h, c + 1, length + 1, code << 1 | 1);
            return;
        }
    }
    const unsigned first = code << (prefixBits - length);
    const auto value = static_cast<uint16_t>(p | length << prefixLengthShift);
    for (unsigned i = 0; i < 1u << (prefixBits - length); ++i) table.entry[first + i] = value;
}

}  // namespace

void buildPrefixTable(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h) {
    std::memset(table.inTable, 0, sizeof table.inTable);
    fill(table, h, RootNode, 0, 0);
}

void repairPrefixTable(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h, unsigned position) {
    // The code of the position, from its parity (the second child sits at the odd position)
    // on the way up; its last bit comes first.
    unsigned code = 0;
    int length = 0;
    for (unsigned p = position; p != RootNode; p = h.parentNode[p]) {
        if (length == prefixBits - 1) {  // 8 levels down or more: no walk reads its links
            table.inTable[position] = 0;
            return;
        }
        code |= (p & 1) << length;
        ++length;
    }
    fill(table, h, position, length, code);
}

bool prefixTableIsSound(const PrefixTableRecord& table, const AdaptiveHuffmanRecord& h) {
    for (unsigned bits = 0; bits < 256; ++bits) {
        unsigned p = RootNode;
        int length = 0;
        while (length < prefixBits && h.childNode[p] < NodeCount) {
            p = h.childNode[p] + ((bits >> (prefixBits - 1 - length)) & 1);
            ++length;
            if (length < prefixBits && !table.inTable[p]) return false;
        }
        if (table.entry[bits] != (p | length << prefixLengthShift)) return false;
    }
    return true;
}
