#include "engine/dictionary.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <new>

#include "driver/messages.h"
#include "engine/decoders.h"

DictionaryRecord Dictionary;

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

// Eight bytes at a time; the last load covers bytes 52..59 so nothing past a string's 60th
// byte is read (the window ends there). Loaded big-endian, two words compare as their bytes do
// at the first difference, which saves a reload of that byte on the walk's critical path.
inline Comparison compareStrings(const uint8_t* key, const uint8_t* candidate) {
    static_assert(std::endian::native == std::endian::little);
    constexpr int offsets[] = {1, 9, 17, 25, 33, 41, 49, 52};
    for (int offset : offsets) {
        const uint64_t a = load64(key + offset);
        const uint64_t b = load64(candidate + offset);
        if (a != b) {
            return {offset + __builtin_ctzll(a ^ b) / 8, __builtin_bswap64(b) < __builtin_bswap64(a)};
        }
    }
    return {MaxMatch, leftChild};
}

// q takes p's place below p's parent, or in RootTable when p is a root.
inline void takePlaceOf(int p, int q) {
    DictionaryRecord& d = Dictionary;
    d.parent[q] = d.parent[p];
    if (d.parent[p] == RootMarker) {
        d.rootSlot[q] = d.rootSlot[p];
        d.RootTable[d.rootSlot[p]] = static_cast<uint16_t>(q);
    } else {
        const int up = d.parent[p];
        d.child[d.child[rightChild][up] == p ? rightChild : leftChild][up] = static_cast<uint16_t>(q);
    }
}

void replaceNode(int p, int r) {
    DictionaryRecord& d = Dictionary;
    for (int side : {leftChild, rightChild}) {
        d.child[side][r] = d.child[side][p];
        d.parent[d.child[side][p]] = static_cast<uint16_t>(r);
    }
    takePlaceOf(p, r);
    d.parent[p] = NilNode;
}

// Both insert forms leave the same trees; only the searching one keeps the best candidate
// met on the insertion path (the longer, and of equally long ones the nearer).
template <bool searching>
void insertNode(int r) {
    DictionaryRecord& d = Dictionary;
    const uint8_t* const window = SlidingWindow;
    const uint8_t* const key = window + r;
    assert(r >= 0 && r < WindowSize);
    d.child[leftChild][r] = d.child[rightChild][r] = NilNode;
    const unsigned slot = keyOf(key);
    unsigned p = d.RootTable[slot];
    if (p == NilNode) {
        d.RootTable[slot] = static_cast<uint16_t>(r);
        d.parent[r] = RootMarker;
        d.rootSlot[r] = static_cast<uint16_t>(slot);
        if (searching) d.matchLength = 0;
        return;
    }
    int bestLength = 0;
    unsigned bestDistance = 0;
    for (;;) {
        const Comparison comparison = compareStrings(key, window + p);
        const int k = comparison.agreed;
        if (searching) {
            const unsigned distance = (static_cast<unsigned>(r) - p) & (WindowSize - 1);
            const bool better = k >= MinMatch && (k > bestLength || (k == bestLength && distance < bestDistance));
            bestLength = better ? k : bestLength;
            bestDistance = better ? distance : bestDistance;
        }
        if (k == MaxMatch) {
            replaceNode(static_cast<int>(p), r);
            break;
        }
        const int side = comparison.side;
        const unsigned next = d.child[side][p];
        if (next == NilNode) {
            d.child[side][p] = static_cast<uint16_t>(r);
            d.parent[r] = static_cast<uint16_t>(p);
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

void resetDictionary() {
    DictionaryRecord& d = Dictionary;
    if (d.RootTable == nullptr) d.RootTable = requestRootTable();
    if (d.RootTable == nullptr) fatalError(errOutOfMemory);
    for (int i = 0; i < RootTableSize; ++i) d.RootTable[i] = NilNode;
    for (int i = 0; i < WindowSize; ++i) d.parent[i] = NilNode;
}

void releaseDictionary() {
    delete[] Dictionary.RootTable;
    Dictionary.RootTable = nullptr;
}

void insertString(int r) { insertNode<false>(r); }

void insertAndFindMatch(int r) { insertNode<true>(r); }

void deleteString(int p) {
    DictionaryRecord& d = Dictionary;
    if (d.parent[p] == NilNode) return;
    uint16_t* const left = d.child[leftChild];
    uint16_t* const right = d.child[rightChild];
    int q;
    if (right[p] == NilNode) {
        q = left[p];
    } else if (left[p] == NilNode) {
        q = right[p];
    } else {
        // Two children: the greatest string of the left subtree takes p's place.
        q = left[p];
        if (right[q] != NilNode) {
            do q = right[q];
            while (right[q] != NilNode);
            right[d.parent[q]] = left[q];
            d.parent[left[q]] = d.parent[q];
            left[q] = left[p];
            d.parent[left[p]] = static_cast<uint16_t>(q);
        }
        right[q] = right[p];
        d.parent[right[p]] = static_cast<uint16_t>(q);
    }
    takePlaceOf(p, q);
    d.parent[p] = NilNode;
}
