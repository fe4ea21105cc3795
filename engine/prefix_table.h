// The melt decoder's prefix table: for each value of the next 7 bits, the tree node a walk from
// the root reaches with them, so a symbol decodes with one look-up and a step or two of the
// walk instead of a step per bit. The encoder needs none.
#pragma once

#include <cassert>
#include <cstdint>

#include "engine/huffman.h"

// The walks of the table read the child links of the nodes less than 7 levels down; an
// exchange of two nodes changes the links at those two positions only, and leaves where the
// two positions stand in the tree as it was (neither lies above the other). So after an
// exchange only the entries below an exchanged position that is less than 7 levels down need
// a new walk, and each such position keeps its code for it, to spare the walk up to the root
// that would find it.
// An update goes on upwards from the second position of an exchange, so the next exchange of
// the same update takes an ancestor of it and the walk below that covers it again: the walk
// below the second position waits for the end of the update, and is dropped if another
// exchange comes first. In a member's first symbols most updates exchange several times.
// Each exchange less than prefixBits levels down costs a walk of the table, and a young tree,
// in a member's first thousands of symbols, exchanges nodes near its root at most symbols: 7
// bits cost fewer walks than 8 for a step more below the table, about as fast on a large
// member and faster on small ones.
inline constexpr int prefixBits = 7;

struct PrefixTableRecord {
    // The position reached by the entry's bits (bits 0..9), and how many of the 7 bits it
    // took (bits 10..13): fewer than 7 when a leaf comes first.
    uint16_t entry[1 << prefixBits];
    // For a position less than 7 levels down: its code (bits 0..5, the first bit most
    // significant) and the code's length + 1 (bits 8..11); 0 for every deeper position.
    uint16_t place[NodeCount];
    // The second position of the update's latest exchange when it has a place and the walk
    // below it waits, else noPendingWalk.
    unsigned pendingWalk;
};

inline constexpr unsigned noPendingWalk = NodeCount;
inline constexpr unsigned prefixPositionMask = 0x3FF;
inline constexpr int prefixLengthShift = 10;

// The whole table from the tree as it stands (at the reset and after a rebuild).
void buildPrefixTable(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h);
// The entries and places below positions p and l after their exchange, when either of them
// has a place; the walk below l may wait in pendingWalk.
void repairPrefixTable(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h, unsigned p, unsigned l);
// The walk that waits in pendingWalk.
void finishPrefixTableRepair(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h);
// True when every entry is what a walk of the tree gives, and every place too (checked in the
// tests).
bool prefixTableIsSound(const PrefixTableRecord& table, const AdaptiveHuffmanRecord& h);

// Keeps the table with the tree through updateModel.
class PrefixTableWatch {
public:
    explicit PrefixTableWatch(PrefixTableRecord& table) : table_(&table) {}
    void exchanged(const AdaptiveHuffmanRecord& h, unsigned p, unsigned l) const {
        if (table_->place[p] | table_->place[l]) repairPrefixTable(*table_, h, p, l);
    }
    void rebuilt(const AdaptiveHuffmanRecord& h) const { buildPrefixTable(*table_, h); }
    void updated(const AdaptiveHuffmanRecord& h) const {
        if (table_->pendingWalk != noPendingWalk) finishPrefixTableRepair(*table_, h);
    }

private:
    PrefixTableRecord* table_;
};

// One symbol through the table, from a reader with peek, skip and takeBit (WideBitReader)
// holding at least the longest code; then the update, which keeps the table.
template <class Reader>
inline int decodeSymbol(AdaptiveHuffmanRecord& h, PrefixTableRecord& table, Reader& bits) {
    const uint16_t* const child = h.childNode;
    const unsigned e = table.entry[bits.peek(prefixBits)];
    unsigned p = e & prefixPositionMask;
    unsigned c = child[p];
    if (c >= NodeCount) {
        bits.skip(static_cast<int>(e >> prefixLengthShift));
    } else {
        // A code longer than the prefix: on from the position the prefix reached.
        bits.skip(prefixBits);
        do {
            p = c + bits.takeBit();
            c = child[p];
        } while (c < NodeCount);
    }
    const int sym = static_cast<int>(c) - NodeCount;
    updateModelAt(h, p, sym, PrefixTableWatch(table));
    return sym;
}
