// The melt decoder's prefix table: for each value of the next few bits, the tree node a walk
// from the root reaches with them, so a symbol decodes with one look-up and a step or two of
// the walk instead of a step per bit. The encoder needs none.
#pragma once

#include <cassert>
#include <cstdint>

#include "engine/huffman.h"

// The walks of the table read the child links of the nodes less than `bits` levels down; an
// exchange of two nodes changes the links at those two positions only, and leaves where the
// two positions stand in the tree as it was (neither lies above the other). So after an
// exchange only the entries below an exchanged position that is less than `bits` levels down
// need a new walk, and each such position keeps its code for it, to spare the walk up to the
// root that would find it.
// An update goes on upwards from the second position of an exchange, so the next exchange of
// the same update takes an ancestor of it and the walk below that covers it again: the walk
// below the second position waits for the end of the update, and is dropped if another
// exchange comes first. In a member's first symbols most updates exchange several times.
//
// Each exchange less than `bits` levels down costs a walk of the table, and a young tree, in a
// member's first thousands of symbols, exchanges nodes near its root at most symbols: its
// table is kept short, which costs fewer walks for a step or two more of the walk below. Once
// the tree has taken 4096 symbols (its root weighs settleWeight) the melt decoder builds the
// table anew with the longer prefix, as every rebuild does. Longer still would cost a large
// member more walks than it saves steps.
inline constexpr int youngTreeBits = 5;
inline constexpr int settledTreeBits = 7;
inline constexpr uint16_t settleWeight = SymbolCount + 4096;

struct PrefixTableRecord {
    int bits;  // the prefix length: youngTreeBits or settledTreeBits
    // The position reached by the entry's bits (bits 0..9), and how many of them it took
    // (bits 10..13): fewer than `bits` when a leaf comes first.
    uint16_t entry[1 << settledTreeBits];
    // For a position less than `bits` levels down: its code (bits 0..6, the first bit most
    // significant) and the code's length + 1 (bits 8..11); 0 for every deeper position.
    uint16_t place[NodeCount];
    // The second position of the update's latest exchange when it has a place and the walk
    // below it waits, else noPendingWalk.
    unsigned pendingWalk;
};

inline constexpr unsigned noPendingWalk = NodeCount;
inline constexpr unsigned prefixPositionMask = 0x3FF;
inline constexpr int prefixLengthShift = 10;

// The whole table from the tree as it stands, for prefixes of `bits` bits (1..settledTreeBits).
void buildPrefixTable(PrefixTableRecord& table, const AdaptiveHuffmanRecord& h, int bits);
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
    void rebuilt(const AdaptiveHuffmanRecord& h) const { buildPrefixTable(*table_, h, settledTreeBits); }
    void updated(const AdaptiveHuffmanRecord& h) const {
        if (table_->pendingWalk != noPendingWalk) finishPrefixTableRepair(*table_, h);
    }

private:
    PrefixTableRecord* table_;
};

// One symbol through the table, whose prefix length is `Bits`, from a reader with peek, skip
// and takeBit (WideBitReader) holding at least the longest code; then the update, which keeps
// the table. The length is a constant here: it is the first step of every symbol.
template <int Bits, class Reader>
inline int decodeSymbol(AdaptiveHuffmanRecord& h, PrefixTableRecord& table, Reader& bits) {
    assert(table.bits == Bits);
    const uint16_t* const child = h.childNode;
    const unsigned e = table.entry[bits.peek(Bits)];
    unsigned p = e & prefixPositionMask;
    unsigned c = child[p];
    if (c >= NodeCount) {
        bits.skip(static_cast<int>(e >> prefixLengthShift));
    } else {
        // A code longer than the prefix: on from the position the prefix reached.
        bits.skip(Bits);
        do {
            p = c + bits.takeBit();
            c = child[p];
        } while (c < NodeCount);
    }
    const int sym = static_cast<int>(c) - NodeCount;
    updateModelAt(h, p, sym, PrefixTableWatch(table));
    return sym;
}
