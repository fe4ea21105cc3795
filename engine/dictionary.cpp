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

// The offset (1..59) of the first byte in which the strings at a and b differ, or 60 when
// bytes 1..59 all agree (byte 0 is equal by the key). Eight bytes at a time; the last load
// covers bytes 52..59 so nothing past a string's 59th byte is read (the window ends there).
inline int firstDifference(const uint8_t* a, const uint8_t* b) {
    static_assert(std::endian::native == std::endian::little);
    for (int offset = 1; offset < 57; offset += 8) {
        const uint64_t diff = load64(a + offset) ^ load64(b + offset);
        if (diff != 0) return offset + __builtin_ctzll(diff) / 8;
    }
    const uint64_t diff = load64(a + 52) ^ load64(b + 52);
    if (diff != 0) return 52 + __builtin_ctzll(diff) / 8;
    return MaxMatch;
}

// The newer position r takes the place of p, whose string equals r's on all 60 bytes.
void replaceNode(int p, int r) {
    DictionaryRecord& d = Dictionary;
    d.leftChild[r] = d.leftChild[p];
    d.parent[d.leftChild[p]] = static_cast<uint16_t>(r);
    d.rightChild[r] = d.rightChild[p];
    d.parent[d.rightChild[p]] = static_cast<uint16_t>(r);
    d.parent[r] = d.parent[p];
    if (d.parent[p] == RootMarker) {
        d.rootSlot[r] = d.rootSlot[p];
        d.RootTable[d.rootSlot[p]] = static_cast<uint16_t>(r);
    } else {
        const int up = d.parent[p];
        if (d.rightChild[up] == p) {
            d.rightChild[up] = static_cast<uint16_t>(r);
        } else {
            d.leftChild[up] = static_cast<uint16_t>(r);
        }
    }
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
    d.leftChild[r] = d.rightChild[r] = NilNode;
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
        const uint8_t* const candidate = window + p;
        const int k = firstDifference(key, candidate);
        if (searching && k >= MinMatch) {
            const unsigned distance = (static_cast<unsigned>(r) - p) & (WindowSize - 1);
            if (k > bestLength || (k == bestLength && distance < bestDistance)) {
                bestLength = k;
                bestDistance = distance;
            }
        }
        if (k == MaxMatch) {
            replaceNode(static_cast<int>(p), r);
            break;
        }
        uint16_t* const link = candidate[k] > key[k] ? &d.leftChild[p] : &d.rightChild[p];
        if (*link == NilNode) {
            *link = static_cast<uint16_t>(r);
            d.parent[r] = static_cast<uint16_t>(p);
            break;
        }
        p = *link;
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
    int q;
    if (d.rightChild[p] == NilNode) {
        q = d.leftChild[p];
    } else if (d.leftChild[p] == NilNode) {
        q = d.rightChild[p];
    } else {
        // Two children: the greatest string of the left subtree takes p's place.
        q = d.leftChild[p];
        if (d.rightChild[q] != NilNode) {
            do q = d.rightChild[q];
            while (d.rightChild[q] != NilNode);
            d.rightChild[d.parent[q]] = d.leftChild[q];
            d.parent[d.leftChild[q]] = d.parent[q];
            d.leftChild[q] = d.leftChild[p];
            d.parent[d.leftChild[p]] = static_cast<uint16_t>(q);
        }
        d.rightChild[q] = d.rightChild[p];
        d.parent[d.rightChild[p]] = static_cast<uint16_t>(q);
    }
    d.parent[q] = d.parent[p];
    if (d.parent[p] == RootMarker) {
        d.rootSlot[q] = d.rootSlot[p];
        d.RootTable[d.rootSlot[p]] = static_cast<uint16_t>(q);
    } else {
        const int up = d.parent[p];
        if (d.rightChild[up] == p) {
            d.rightChild[up] = static_cast<uint16_t>(q);
        } else {
            d.leftChild[up] = static_cast<uint16_t>(q);
        }
    }
    d.parent[p] = NilNode;
}
