#include "engine/huffman.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/packed_output.h"

namespace {

// The counts from the tree as it stands. The updates write only the counts of weights below
// the root's, and each rebuild clears them all: the counts from the root's weight up are 0,
// and only those below the weight the root had (dirtyEnd) need clearing.
void setHeavierThan(AdaptiveHuffmanRecord& h, unsigned dirtyEnd) {
    assert(h.freq[RootNode] <= MaxFreq && dirtyEnd <= MaxFreq);
    std::memset(h.heavierThan, 0, dirtyEnd * sizeof h.heavierThan[0]);
    for (unsigned p = 0, w = 0; p < NodeCount; ++p)
        for (; w < h.freq[p]; ++w) h.heavierThan[w] = static_cast<uint16_t>(NodeCount - p);
}

}  // namespace

void resetHuffman(AdaptiveHuffmanRecord& h) {
    // A member's first symbols cost less than clearing all 32768 counts would.
    const unsigned dirtyEnd = std::min<unsigned>(h.freq[RootNode], MaxFreq);
    for (int i = 0; i < SymbolCount; ++i) {
        h.freq[i] = 1;
        h.childNode[i] = static_cast<uint16_t>(NodeCount + i);
        h.parentNode[NodeCount + i] = static_cast<uint16_t>(i);
    }
    for (int i = 0, j = SymbolCount; j < NodeCount; i += 2, ++j) {
        h.freq[j] = static_cast<uint16_t>(h.freq[i] + h.freq[i + 1]);
        h.childNode[j] = static_cast<uint16_t>(i);
        h.parentNode[i] = h.parentNode[i + 1] = static_cast<uint16_t>(j);
    }
    h.freq[NodeCount] = 0xFFFF;
    h.parentNode[RootNode] = 0;
    setHeavierThan(h, dirtyEnd);
}

void rebuildTree(AdaptiveHuffmanRecord& h) {
    // The leaves, halved (an odd weight rounds up), in their old relative order: one of
    // non-decreasing weight.
    uint16_t leafFreq[SymbolCount], leafChild[SymbolCount];
    for (int i = 0, leaves = 0; i < NodeCount; ++i) {
        if (h.childNode[i] >= NodeCount) {
            leafFreq[leaves] = static_cast<uint16_t>((h.freq[i] + 1) / 2);
            leafChild[leaves] = h.childNode[i];
            ++leaves;
        }
    }
    // Each pair of positions in turn, 2m and 2m + 1, gets the m-th parent, which goes after
    // every node of equal or smaller weight. Those parents come out no lighter than the ones
    // before, so the nodes in order are the leaves and the parents merged, a leaf first where
    // the weights are equal.
    uint16_t parentFreq[NodeCount - SymbolCount];
    int nextLeaf = 0, nextParent = 0, parents = 0;
    for (int p = 0; p < NodeCount; ++p) {
        if (nextLeaf < SymbolCount && (nextParent == parents || leafFreq[nextLeaf] <= parentFreq[nextParent])) {
            h.freq[p] = leafFreq[nextLeaf];
            h.childNode[p] = leafChild[nextLeaf++];
        } else {
            h.freq[p] = parentFreq[nextParent];
            h.childNode[p] = static_cast<uint16_t>(2 * nextParent++);
        }
        if (p % 2 == 1) parentFreq[parents++] = static_cast<uint16_t>(h.freq[p - 1] + h.freq[p]);
    }
    for (int i = 0; i < NodeCount; ++i) {
        const int k = h.childNode[i];
        if (k >= NodeCount) {
            h.parentNode[k] = static_cast<uint16_t>(i);
        } else {
            h.parentNode[k] = h.parentNode[k + 1] = static_cast<uint16_t>(i);
        }
    }
    setHeavierThan(h, MaxFreq);
    assert(huffmanTreeIsSound(h));
}

bool huffmanTreeIsSound(const AdaptiveHuffmanRecord& h) {
    if (h.freq[NodeCount] != 0xFFFF || h.parentNode[RootNode] != 0) return false;
    for (int p = 0; p < RootNode; ++p) {
        if (h.freq[p] > h.freq[p + 1]) return false;
        if (h.parentNode[p] <= p || h.parentNode[p] > RootNode) return false;
    }
    int leaves = 0;
    for (int p = 0; p < NodeCount; ++p) {
        const int c = h.childNode[p];
        if (c >= NodeCount) {
            if (c >= NodeCount + SymbolCount || h.parentNode[c] != p) return false;
            ++leaves;
            continue;
        }
        if (c % 2 != 0 || c >= p || h.parentNode[c] != p || h.parentNode[c + 1] != p) return false;
        if (h.freq[p] != static_cast<uint16_t>(h.freq[c] + h.freq[c + 1])) return false;
    }
    if (leaves != SymbolCount) return false;
    for (unsigned w = 0, p = 0; w < MaxFreq; ++w) {
        while (p < NodeCount && h.freq[p] <= w) ++p;
        if (h.heavierThan[w] != NodeCount - p) return false;
    }
    return true;
}

void encodeSymbol(AdaptiveHuffmanRecord& h, BitWriter& bits, PackedOutput& out, int sym) {
    // Walking up from the leaf gives the code's bits last first.
    uint32_t code = 0;
    int length = 0;
    unsigned p = h.parentNode[NodeCount + sym];
    do {
        code |= (p & 1u) << length;
        ++length;
        p = h.parentNode[p];
    } while (p != RootNode);
    // The weight limit keeps trees shallower than 25 levels, so one call takes any code.
    bits.putValue(out, length, code);
    updateModel(h, sym);
}

void encodePosition(BitWriter& bits, PackedOutput& out, int position) {
    const int u = position >> 6;
    const int length = posCodeLength[u];
    const uint32_t high = posCode[u] >> (8 - length);
    bits.putValue(out, length + 6, (high << 6) | (position & 63));
}
