// The adaptive Huffman code of literals and match lengths, and the fixed code of match
// positions, with their encoders (through a coder context's bit writer) and the position
// decoder (through the melt decoder's WideBitReader). The symbol decoder, decodeSymbol, reads
// through the melt decoder's prefix table and lives with it (engine/prefix_table.h).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "engine/bit_io.h"

class PackedOutput;

inline constexpr int SymbolCount = 314;  // 0..255 literal bytes, 256..313 match lengths 3..60
inline constexpr int NodeCount = 627;    // 2 * SymbolCount - 1
inline constexpr int RootNode = 626;
inline constexpr uint16_t MaxFreq = 0x8000;  // a root this heavy is halved before the next update
inline constexpr int MatchSymbolBase = 253;  // symbol = match length + 253

// The code tree in three flat arrays. Invariants (checked by huffmanTreeIsSound):
//  - freq never decreases from position 0 to position 626;
//  - the children of an internal node sit at an even position and the odd one after it;
//  - a node's parent sits at a higher position than the node.
// The update keeps heavierThan with freq: counting the node at q from w to w + 1 changes
// only heavierThan[w], to 627 - q.
struct AdaptiveHuffmanRecord {
    uint16_t freq[NodeCount + 1];  // freq[627] = 0xFFFF: the root is never exchanged
    // 0..626: parent of the node at each position (parentNode[626] = 0: the root has none);
    // 627 + s: position of the leaf of symbol s.
    uint16_t parentNode[NodeCount + SymbolCount];
    // Internal node: position of its first child. Leaf: 627 + its symbol.
    uint16_t childNode[NodeCount];
    // For each weight w below MaxFreq: how many positions weigh more than w. With the weights
    // in order, RootNode minus it is the last position of weight w or less, the partner of an
    // exchange of a node of weight w: one look-up instead of a search along the nodes of
    // equal weight, dozens of them in a member's first symbols. 0 from the root's weight up.
    uint16_t heavierThan[MaxFreq];
};

// The start state of every "-zv1-" member.
void resetHuffman(AdaptiveHuffmanRecord& h);
// An update tells a watcher of the tree each exchange of two nodes, each rebuild and its own
// end; the encoder has none, the melt decoder keeps its prefix table so
// (engine/prefix_table.h).
struct NoTreeWatch {
    void exchanged(const AdaptiveHuffmanRecord&, unsigned, unsigned) const {}
    void rebuilt(const AdaptiveHuffmanRecord&) const {}
    void updated(const AdaptiveHuffmanRecord&) const {}
};
template <class Watch>
inline void updateModelAt(AdaptiveHuffmanRecord& h, std::size_t leaf, int sym, Watch watch);
// The leaf's position is parentNode[627 + sym]; a decoder that has just reached it passes it.
template <class Watch>
inline void updateModel(AdaptiveHuffmanRecord& h, int sym, Watch watch) {
    updateModelAt(h, h.parentNode[NodeCount + sym], sym, watch);
}
inline void updateModel(AdaptiveHuffmanRecord& h, int sym) { updateModel(h, sym, NoTreeWatch{}); }
// Halves the weights and builds the tree anew; checked by huffmanTreeIsSound under assert.
void rebuildTree(AdaptiveHuffmanRecord& h);
bool huffmanTreeIsSound(const AdaptiveHuffmanRecord& h);

// The freeze encoder's codes, through its bit writer into its sink (engine/packed_output.h):
// the symbol's as the tree stands, then the update that counts it; a match position's.
void encodeSymbol(AdaptiveHuffmanRecord& h, BitWriter& bits, PackedOutput& out, int sym);
void encodePosition(BitWriter& bits, PackedOutput& out, int position);

// The position code: the upper 6 bits u of a 12-bit position take 3 to 8 code bits, the lower 6
// bits follow as they are. Codes are assigned in increasing order of u, each the previous plus
// 2 ** (8 - length of the previous), so they are left-aligned prefixes of one byte.
struct PositionCodeTables {
    uint8_t codeLength[64];
    uint8_t code[64];          // left-aligned in 8 bits
    uint8_t highOfByte[256];   // the u whose code begins the byte
    uint8_t lengthOfByte[256]; // that u's code length
};

constexpr int positionCodeLengthOf(int u) {
    return u < 1 ? 3 : u < 4 ? 4 : u < 12 ? 5 : u < 24 ? 6 : u < 48 ? 7 : 8;
}

constexpr PositionCodeTables makePositionCodeTables() {
    PositionCodeTables t {};
    int code = 0;
    for (int u = 0; u < 64; ++u) {
        const int length = positionCodeLengthOf(u);
        t.codeLength[u] = static_cast<uint8_t>(length);
        t.code[u] = static_cast<uint8_t>(code);
        for (int b = code; b < code + (1 << (8 - length)); ++b) {
            t.highOfByte[b] = static_cast<uint8_t>(u);
            t.lengthOfByte[b] = static_cast<uint8_t>(length);
        }
        code += 1 << (8 - length);
    }
    return t;
}

inline constexpr PositionCodeTables positionCodeTables = makePositionCodeTables();
inline constexpr const auto& posCodeLength = positionCodeTables.codeLength;
inline constexpr const auto& posCode = positionCodeTables.code;
inline constexpr const auto& posHighOfByte = positionCodeTables.highOfByte;
inline constexpr const auto& posLengthOfByte = positionCodeTables.lengthOfByte;

// Where the exchange writes the parent of the second child of a node whose childNode is c:
// c + 1, or for a leaf, which has one link only, that link c again. Leaves and internal nodes
// come in no order a branch could learn, so the choice is made without one.
inline unsigned secondChildOf(unsigned c) { return c + static_cast<unsigned>(c < NodeCount); }

// The exchange of updateModel, out of its loop: the node at p, whose weight k would break the
// order, swaps with the last node still lighter than k (all between weigh k - 1), and takes
// its place l. The node coming to p weighs k - 1 as the one leaving it did: freq[p] stays.
template <class Watch>
[[gnu::noinline]] unsigned exchangeUp(AdaptiveHuffmanRecord& h, unsigned p, uint16_t k, Watch watch) {
    uint16_t* const freq = h.freq;
    uint16_t* const parent = h.parentNode;
    uint16_t* const child = h.childNode;
    const unsigned l = RootNode - h.heavierThan[k - 1];
    freq[l] = k;
    const unsigned i = child[p];
    parent[i] = static_cast<uint16_t>(l);
    parent[secondChildOf(i)] = static_cast<uint16_t>(l);
    const unsigned j = child[l];
    child[l] = static_cast<uint16_t>(i);
    parent[j] = static_cast<uint16_t>(p);
    parent[secondChildOf(j)] = static_cast<uint16_t>(p);
    child[p] = static_cast<uint16_t>(j);
    watch.exchanged(h, p, l);
    return l;
}

// Counts sym, whose leaf is at position leaf, once more, keeping the weights in order by
// exchanging nodes on the way up.
template <class Watch>
inline void updateModelAt(AdaptiveHuffmanRecord& h, std::size_t leaf, int sym, Watch watch) {
    uint16_t* const freq = h.freq;
    const uint16_t* const parent = h.parentNode;
    std::size_t p = leaf;
    if (freq[RootNode] >= MaxFreq) {
        rebuildTree(h);
        watch.rebuilt(h);
        p = parent[NodeCount + sym];  // the leaves have moved
    }
    // The walk ends at the root, which no exchange moves: known before its parent link is read.
    for (;;) {
        const uint16_t w = freq[p];
        const auto k = static_cast<uint16_t>(w + 1);
        if (k > freq[p + 1]) {
            p = exchangeUp(h, p, k, watch);
        } else {
            freq[p] = k;
        }
        h.heavierThan[w] = static_cast<uint16_t>(NodeCount - p);  // p, now of weight k, was the last of weight w
        if (p == RootNode) break;
        p = parent[p];
    }
    watch.updated(h);
}

// A position code from the melt decoder's reader, which holds the whole code.
inline unsigned decodePosition(WideBitReader& bits) {
    const unsigned first = bits.peek(8);
    const int length = posLengthOfByte[first] + 6;
    const unsigned low = bits.peek(length) & 63;
    bits.skip(length);
    return posHighOfByte[first] * 64u + low;
}
