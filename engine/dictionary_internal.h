// The dictionary's insert and delete as inline functions, for the freeze encoder's loop to take
// in without a call per window position; dictionary.cpp gives them their public names.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/dictionary.h"
#include "engine/window.h"

namespace dictionary_internal {

inline unsigned keyOf(const uint8_t* s) { return s[0] | ((s[1] ^ s[2]) & 0x7Fu) << 8; }

inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// How the string at key compares with the one at candidate: the number of leading bytes they
// agree on (byte 0 is equal by the key, so 1..59, or 60 when all agree), and the group of eight
// bytes where they first differ, of each string, loaded big-endian: those two words compare as
// the strings do (equal when all 60 agree).
struct Comparison {
    int agreed;
    uint64_t keyWord;
    uint64_t candidateWord;

    // The side of the candidate where key belongs: rightChild when key is the greater.
    int side() const { return candidateWord < keyWord ? rightChild : leftChild; }
};

// Bytes 1..59 compared in groups of eight: seven groups from byte 1 on, and a last one that
// ends at byte 59 (overlapping the one before), so nothing past a string's 60th byte is read:
// the window and its twins end there.
constexpr int compareGroup = 8;
constexpr int lastGroupStart = MaxMatch - compareGroup;  // 52

inline Comparison compareStrings(const uint8_t* key, const uint8_t* candidate) {
    static_assert(std::endian::native == std::endian::little);
    constexpr int offsets[] = {1, 9, 17, 25, 33, 41, 49, lastGroupStart};
    static_assert(offsets[6] + compareGroup >= lastGroupStart, "no byte is left out");
#pragma GCC unroll 8
    for (int offset : offsets) {
        const uint64_t a = load64(key + offset);
        const uint64_t b = load64(candidate + offset);
        if (a != b) return {offset + __builtin_ctzll(a ^ b) / 8, __builtin_bswap64(a), __builtin_bswap64(b)};
    }
    return {MaxMatch, 0, 0};
}

// A node's two links in one word: leftChild in the low half, rightChild in the high half.
inline uint32_t loadLinks(const DictionaryNode& n) {
    static_assert(leftChild == 0 && rightChild == 1 && offsetof(DictionaryNode, child) == 0);
    uint32_t links;
    std::memcpy(&links, n.child, sizeof links);
    return links;
}

// Of a node's links, the one on key's side. Either side is as likely as the other, so a branch
// here would be guessed wrong at about every other node of a walk; GCC makes one of the plain
// conditional, so on x86-64 the choice is written as the compare and conditional move it
// should be, which leaves the walk waiting only for the string compare.
inline unsigned linkTowards(const Comparison& c, uint32_t links) {
    unsigned next = links & 0xFFFFu;
#if defined(__x86_64__) && !defined(ZRV_PORTABLE)
    const unsigned greater = links >> 16;
    asm("cmp %[key], %[candidate]\n\tcmovb %[greater], %[next]"
        : [next] "+r"(next)
        : [key] "r"(c.keyWord), [candidate] "r"(c.candidateWord), [greater] "r"(greater)
        : "cc");
#else
    if (c.side() == rightChild) next = links >> 16;
#endif
    return next;
}

// a when c holds, else b, by a conditional move, for choices that come in no order a predictor
// could learn; GCC turns most such plain conditionals into branches. T: a 32- or 64-bit integer
// or a pointer.
template <typename T>
inline T chooseWithoutBranch(bool c, T a, T b) {
#if defined(__x86_64__) && !defined(ZRV_PORTABLE)
    asm("test %[c], %[c]\n\tcmovnz %[a], %[b]" : [b] "+r"(b) : [c] "r"(c), [a] "r"(a) : "cc");
    return b;
#else
    return c ? a : b;
#endif
}

// q takes p's place below p's parent, or in RootTable when p is a root. Roots and inner nodes
// come in no order a predictor could learn, so the link to rewrite is chosen by a conditional
// move: for a root, the record read as its parent's is some other node's, and unused; for an
// inner node, its rootSlot names some entry of the table (every rootSlot is 0 or copied from a
// root's), which is not written. rootSlot is copied either way; it counts only while q is a root.
inline void takePlaceOf(DictionaryRecord& d, const DictionaryNode& old, int p, int q) {
    const unsigned up = old.parent;
    DictionaryNode& above = d.node[up & windowMask];
    uint16_t* const belowParent = &above.child[above.child[rightChild] == p ? rightChild : leftChild];
    uint16_t* const rootEntry = &d.RootTable[old.rootSlot];
    uint16_t* const link = chooseWithoutBranch(up == RootMarker, rootEntry, belowParent);
    *link = static_cast<uint16_t>(q);
    d.node[q].parent = static_cast<uint16_t>(up);
    d.node[q].rootSlot = old.rootSlot;
}

inline void replaceNode(DictionaryRecord& d, int p, int r) {
    DictionaryNode& old = d.node[p];
    for (int side : {leftChild, rightChild}) {
        d.node[r].child[side] = old.child[side];
        d.node[old.child[side]].parent = static_cast<uint16_t>(r);
    }
    takePlaceOf(d, old, p, r);
    old.parent = NilNode;
}

// An insert on its way down its tree: r is the position going in, p the node it meets next.
// The searching form keeps the best candidate met (the longer, and of equally long ones the
// nearer); the plain form leaves the same trees. The insert's parts are always inlined, so
// that a walk's state stays in registers: a walk that kept p in memory would wait for it at
// every node.
template <bool searching>
struct InsertWalk {
    int r;
    unsigned p = NilNode;
    int bestLength = 0;
    unsigned bestDistance = 0;
};

// The walk's start at the root of r's tree, whose RootTable entry is slot: true when the tree
// was empty and r is now its root, which ends the insert.
template <bool searching>
[[gnu::always_inline]] inline bool beginInsert(DictionaryRecord& d, unsigned slot, InsertWalk<searching>& walk) {
    DictionaryNode* const node = d.node;
    const int r = walk.r;
    assert(r >= 0 && r < WindowSize);
    node[r].child[leftChild] = node[r].child[rightChild] = NilNode;
    walk.p = d.RootTable[slot];
    if (walk.p != NilNode) return false;
    d.RootTable[slot] = static_cast<uint16_t>(r);
    node[r].parent = RootMarker;
    node[r].rootSlot = static_cast<uint16_t>(slot);
    return true;
}

// One node of the walk: true when r has taken its place (below p, or p's own when all 60
// bytes agree).
template <bool searching>
[[gnu::always_inline]] inline bool stepInsert(DictionaryRecord& d, const uint8_t* window, InsertWalk<searching>& walk) {
    DictionaryNode* const node = d.node;
    const unsigned p = walk.p;
    const int r = walk.r;
    // Both links are loaded with p, beside the string compare, so that choosing the next
    // node waits only for the comparison.
    const uint32_t links = loadLinks(node[p]);
    const Comparison comparison = compareStrings(window + r, window + p);
    const int k = comparison.agreed;
    if (searching) {
        const unsigned distance = (static_cast<unsigned>(r) - p) & (WindowSize - 1);
        const bool better = k >= MinMatch && (k > walk.bestLength || (k == walk.bestLength && distance < walk.bestDistance));
        walk.bestLength = better ? k : walk.bestLength;
        walk.bestDistance = better ? distance : walk.bestDistance;
    }
    if (k == MaxMatch) {
        replaceNode(d, static_cast<int>(p), r);
        return true;
    }
    const unsigned next = linkTowards(comparison, links);
    if (next == NilNode) {
        node[p].child[comparison.side()] = static_cast<uint16_t>(r);
        node[r].parent = static_cast<uint16_t>(p);
        return true;
    }
    walk.p = next;
    return false;
}

template <bool searching>
[[gnu::always_inline]] inline void finishInsert(DictionaryRecord& d, const uint8_t* window, InsertWalk<searching>& walk) {
    while (!stepInsert(d, window, walk)) {}
}

// What a searching walk that has ended found, where the encoder reads it.
[[gnu::always_inline]] inline void keepMatch(DictionaryRecord& d, const InsertWalk<true>& walk) {
    d.matchLength = static_cast<uint16_t>(walk.bestLength);
    d.matchPosition = static_cast<uint16_t>(walk.bestDistance - 1);
}

template <bool searching>
[[gnu::always_inline]] inline void insertNode(DictionaryRecord& d, const uint8_t* window, int r) {
    InsertWalk<searching> walk{r};
    if (beginInsert(d, keyOf(window + r), walk)) {
        if (searching) d.matchLength = 0;
        return;
    }
    finishInsert(d, window, walk);
    if constexpr (searching) keepMatch(d, walk);
}

// Two plain inserts into different trees, walked side by side, a node of each in turn: a walk
// spends most of its time waiting for the load and compare of its next node, and the other's
// step fills that wait. Walks in different trees touch different nodes, so the order of their
// steps does not change the trees they leave.
template <bool searchingA, bool searchingB>
[[gnu::always_inline]] inline void finishInsertsTogether(DictionaryRecord& d, const uint8_t* window, InsertWalk<searchingA>& a, InsertWalk<searchingB>& b) {
    for (;;) {
        if (stepInsert(d, window, a)) return finishInsert(d, window, b);
        if (stepInsert(d, window, b)) return finishInsert(d, window, a);
    }
}

inline void deleteNode(DictionaryRecord& d, int p) {
    DictionaryNode* const node = d.node;
    DictionaryNode& gone = node[p];
    if (gone.parent == NilNode) return;
    const unsigned smaller = gone.child[leftChild];
    const unsigned greater = gone.child[rightChild];
    // The one child (or NilNode) takes p's place, or with two children the greatest string of
    // the left subtree. The cases come in no order, so all but the deepest of them go without
    // a branch: links that a case leaves alone are written into the spare entry NilNode.
    const bool twoChildren = smaller != NilNode && greater != NilNode;
    unsigned q = chooseWithoutBranch(twoChildren || greater == NilNode, smaller, greater);
    if (twoChildren && node[smaller].child[rightChild] != NilNode) {
        do q = node[q].child[rightChild];
        while (node[q].child[rightChild] != NilNode);
        const unsigned above = node[q].parent;
        const unsigned below = node[q].child[leftChild];
        node[above].child[rightChild] = static_cast<uint16_t>(below);
        node[below].parent = static_cast<uint16_t>(above);
        node[q].child[leftChild] = static_cast<uint16_t>(smaller);
        node[smaller].parent = static_cast<uint16_t>(q);
    }
    node[chooseWithoutBranch(twoChildren, q, static_cast<unsigned>(NilNode))].child[rightChild] = static_cast<uint16_t>(greater);
    node[greater].parent = static_cast<uint16_t>(q);  // with one child, q is greater or greater is NilNode
    takePlaceOf(d, gone, p, static_cast<int>(q));
    gone.parent = NilNode;
}

}  // namespace dictionary_internal
