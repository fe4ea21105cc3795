#include "engine/dictionary.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <new>

#include "core/messages.h"
#include "engine/coder_context.h"

namespace {

uint16_t* allocateRootTable() { return new (std::nothrow) uint16_t[RootTableSize]; }

inline unsigned keyOf(const uint8_t* s) { return s[0] | ((s[1] ^ s[2]) & 0x7Fu) << 8; }

inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// How the string at key compares with the one at candidate: the number of leading bytes they
// agree on (byte 0 is equal by the key, so 1..59, or 60 when all agree) and the side of the
// candidate where key belongs (rightChild when key is greater at the first differing byte).
struct Comparison {
    int agreed;
    int side;
};

// Bytes 1..59 compared in groups of eight: seven groups from byte 1 on, and a last one that
// ends at byte 59 (overlapping the one before), so nothing past a string's 60th byte is read:
// the window and its twins end there.
constexpr int compareGroup = 8;
constexpr int lastGroupStart = MaxMatch - compareGroup;  // 52

// Loaded big-endian, two words compare as their bytes do at the first difference, which saves
// a reload of that byte on the walk's critical path.
inline Comparison compareStrings(const uint8_t* key, const uint8_t* candidate) {
    static_assert(std::endian::native == std::endian::little);
    constexpr int offsets[] = {1, 9, 17, 25, 33, 41, 49, lastGroupStart};
    static_assert(offsets[6] + compareGroup >= lastGroupStart, "no byte is left out");
#pragma GCC unroll 8
    for (int offset : offsets) {
        const uint64_t a = load64(key + offset);
        const uint64_t b = load64(candidate + offset);
        if (a != b) {
            return {offset + __builtin_ctzll(a ^ b) / 8, __builtin_bswap64(b) < __builtin_bswap64(a)};
        }
    }
    return {MaxMatch, leftChild};
}

// A node's two links in one word: leftChild in the low half, rightChild in the high half.
inline uint32_t loadLinks(const DictionaryNode& n) {
    static_assert(leftChild == 0 && rightChild == 1 && offsetof(DictionaryNode, child) == 0);
    uint32_t links;
    std::memcpy(&links, n.child, sizeof links);
    return links;
}

// q takes p's place below p's parent, or in RootTable when p is a root.
inline void takePlaceOf(DictionaryRecord& d, const DictionaryNode& old, int p, int q) {
    d.node[q].parent = old.parent;
    if (old.parent == RootMarker) {
        d.node[q].rootSlot = old.rootSlot;
        d.RootTable[old.rootSlot] = static_cast<uint16_t>(q);
    } else {
        DictionaryNode& up = d.node[old.parent];
        up.child[up.child[rightChild] == p ? rightChild : leftChild] = static_cast<uint16_t>(q);
    }
}

void replaceNode(DictionaryRecord& d, int p, int r) {
    DictionaryNode& old = d.node[p];
    for (int side : {leftChild, rightChild}) {
        d.node[r].child[side] = old.child[side];
        d.node[old.child[side]].parent = static_cast<uint16_t>(r);
    }
    takePlaceOf(d, old, p, r);
    old.parent = NilNode;
}

// Both insert forms leave the same trees; only the searching one keeps the best candidate
// met on the insertion path (the longer, and of equally long ones the nearer).
template <bool searching>
void insertNode(CoderContext& coder, int r) {
    DictionaryRecord& d = coder.Dictionary;
    DictionaryNode* const node = d.node;
    const uint8_t* const window = coder.SlidingWindow.bytes;
    const uint8_t* const key = window + r;
    assert(r >= 0 && r < WindowSize);
    node[r].child[leftChild] = node[r].child[rightChild] = NilNode;
    const unsigned slot = keyOf(key);
    unsigned p = d.RootTable[slot];
    if (p == NilNode) {
        d.RootTable[slot] = static_cast<uint16_t>(r);
        node[r].parent = RootMarker;
        node[r].rootSlot = static_cast<uint16_t>(slot);
        if (searching) d.matchLength = 0;
        return;
    }
    int bestLength = 0;
    unsigned bestDistance = 0;
    for (;;) {
        // Both links are loaded with p, beside the string compare, so that choosing the next
        // node waits only for the comparison (a shift, not a branch it could not predict).
        const uint32_t links = loadLinks(node[p]);
        const Comparison comparison = compareStrings(key, window + p);
        const int k = comparison.agreed;
        if (searching) {
            const unsigned distance = (static_cast<unsigned>(r) - p) & (WindowSize - 1);
            const bool better = k >= MinMatch && (k > bestLength || (k == bestLength && distance < bestDistance));
            bestLength = better ? k : bestLength;
            bestDistance = better ? distance : bestDistance;
        }
        if (k == MaxMatch) {
            replaceNode(d, static_cast<int>(p), r);
            break;
        }
        const int side = comparison.side;
        const unsigned next = (links >> (16 * side)) & 0xFFFFu;
        if (next == NilNode) {
            node[p].child[side] = static_cast<uint16_t>(r);
            node[r].parent = static_cast<uint16_t>(p);
            break;
        }
        p = next;
    }
    if (searching) {
        d.matchLength = static_cast<uint16_t>(bestLength);
        d.matchPosition = static_cast<uint16_t>(bestDistance - 1);
    }
}

}  // namespace

RootTableSource requestRootTable = allocateRootTable;

void resetDictionary(CoderContext& coder) {
    DictionaryRecord& d = coder.Dictionary;
    if (d.RootTable == nullptr) d.RootTable.reset(requestRootTable());
    if (d.RootTable == nullptr) failCoder(coder, errOutOfMemory);
    for (int i = 0; i < RootTableSize; ++i) d.RootTable[i] = NilNode;
    for (int i = 0; i < WindowSize; ++i) d.node[i].parent = NilNode;
}

void releaseDictionary(CoderContext& coder) { coder.Dictionary.RootTable.reset(); }

void insertString(CoderContext& coder, int r) { insertNode<false>(coder, r); }

void insertAndFindMatch(CoderContext& coder, int r) { insertNode<true>(coder, r); }

void deleteString(CoderContext& coder, int p) {
    DictionaryRecord& d = coder.Dictionary;
    DictionaryNode* const node = d.node;
    DictionaryNode& gone = node[p];
    if (gone.parent == NilNode) return;
    const unsigned smaller = gone.child[leftChild];
    const unsigned greater = gone.child[rightChild];
    unsigned q;
    if (greater == NilNode) {
        q = smaller;
    } else if (smaller == NilNode) {
        q = greater;
    } else {
        // Two children: the greatest string of the left subtree takes p's place.
        q = smaller;
        if (node[q].child[rightChild] != NilNode) {
            do q = node[q].child[rightChild];
            while (node[q].child[rightChild] != NilNode);
            const unsigned above = node[q].parent;
            const unsigned below = node[q].child[leftChild];
            node[above].child[rightChild] = static_cast<uint16_t>(below);
            node[below].parent = static_cast<uint16_t>(above);
            node[q].child[leftChild] = static_cast<uint16_t>(smaller);
            node[smaller].parent = static_cast<uint16_t>(q);
        }
        node[q].child[rightChild] = static_cast<uint16_t>(greater);
        node[greater].parent = static_cast<uint16_t>(q);
    }
    takePlaceOf(d, gone, p, static_cast<int>(q));
    gone.parent = NilNode;
}
