#include "engine/freeze.h"

#include <cassert>

#include "core/messages.h"
#include "engine/coder_context.h"
#include "engine/dictionary.h"
#include "engine/dictionary_internal.h"
#include "engine/engine_io_internal.h"
#include "engine/huffman.h"
#include "engine/packed_output.h"
#include "engine/window.h"

void freezeMember(CoderContext& coder) {
    EngineIoRecord& io = coder.EngineIo;
    io.frozenSize = 0;
    if (io.remaining == 0) return;
    resetInput(coder);
    AdaptiveHuffmanRecord& h = coder.AdaptiveHuffman;
    resetHuffman(h);
    BitWriter& bits = coder.bitWriter;
    bits.reset();
    PackedOutput out(coder);
    DictionaryRecord& dictionary = coder.Dictionary;
    if (!resetDictionary(dictionary)) failCoder(coder, errOutOfMemory);
    fillInitialWindow(coder.SlidingWindow);
    uint8_t* const window = coder.SlidingWindow.bytes;

    // The look-ahead: up to MaxMatch bytes from r on.
    int aheadCount = 0;
    while (aheadCount < MaxMatch) {
        const int c = readInputByte(coder);
        if (c < 0) break;
        window[FreezeStart + aheadCount] = static_cast<uint8_t>(c);
        ++aheadCount;
    }
    if (aheadCount == 0) {  // the file turned out empty: no member data at all
        releaseDictionary(dictionary);
        return;
    }
    // The spaces before the start are in the dictionary, so the first bytes can match them.
    for (int i = 1; i <= MaxMatch; ++i) insertString(dictionary, coder.SlidingWindow, FreezeStart - i);
    unsigned r = FreezeStart;
    unsigned s = 0;  // receives the next input byte; always r + MaxMatch
    insertAndFindMatch(dictionary, coder.SlidingWindow, static_cast<int>(r));

    // One position on: the oldest string leaves the dictionary, the next input byte (if any)
    // takes its place at s, and r moves to the next position to go in.
    auto advance = [&]() __attribute__((always_inline)) {
        dictionary_internal::deleteNode(dictionary, static_cast<int>(s));
        const int c = takeInputByte(coder);
        if (c < 0) {
            --aheadCount;  // past the end, position s keeps its stale byte
        } else {
            storeWithTwin(coder.SlidingWindow, s, static_cast<uint8_t>(c));
        }
        s = (s + 1) & windowMask;
        r = (r + 1) & windowMask;
    };
    // Whether the insert of r + 1 may be walked together with the one of r, whose tree is the
    // one at slot, after the next advance: its tree is another, and so is that of the string
    // at s, which the advance takes out. That string is the oldest in the dictionary, a
    // candidate for r's walk until then; the byte the advance stores lies past the end of r's
    // string and of every other string still in the dictionary.
    auto canJoin = [&](unsigned slot) __attribute__((always_inline)) {
        const unsigned joining = dictionary_internal::keyOf(window + ((r + 1) & windowMask));
        const bool leaves = dictionary.node[s].parent != NilNode;
        return joining != slot && !(leaves && dictionary_internal::keyOf(window + s) == slot);
    };

    // Each round codes the item at r: positions r .. r + aheadCount - 1 hold input not yet
    // coded, the dictionary holds every position from r - FreezeStart to r, and s is where
    // the byte MaxMatch ahead of r goes. The last item ends exactly at the last input byte.
    // The positions inside a match go in without a search, two at a time where their trees
    // allow (canJoin); the position after the item is searched from, walked with the last
    // position inside when that one would go alone.
    do {
        assert(aheadCount > 0 && aheadCount <= MaxMatch && s == ((r + MaxMatch) & windowMask));
        const int length = dictionary.matchLength > aheadCount ? aheadCount : dictionary.matchLength;
        bool searched = false;
        if (length < MinMatch) {
            encodeSymbol(h, bits, out, window[r]);
        } else {
            encodeSymbol(h, bits, out, length + MatchSymbolBase);
            encodePosition(bits, out, dictionary.matchPosition);
            for (int inside = length - 1; inside > 0;) {
                advance();
                --inside;
                dictionary_internal::InsertWalk<false> first{static_cast<int>(r)};
                const unsigned slot = dictionary_internal::keyOf(window + r);
                if (dictionary_internal::beginInsert(dictionary, slot, first)) continue;
                if (canJoin(slot)) {
                    advance();
                    const unsigned nextSlot = dictionary_internal::keyOf(window + r);
                    if (inside == 0) {  // the position after the match
                        dictionary_internal::InsertWalk<true> following{static_cast<int>(r)};
                        if (dictionary_internal::beginInsert(dictionary, nextSlot, following)) {
                            dictionary_internal::finishInsert(dictionary, window, first);
                        } else {
                            dictionary_internal::finishInsertsTogether(dictionary, window, first, following);
                        }
                        dictionary_internal::keepMatch(dictionary, following);
                        searched = true;
                        break;
                    }
                    --inside;
                    dictionary_internal::InsertWalk<false> second{static_cast<int>(r)};
                    if (!dictionary_internal::beginInsert(dictionary, nextSlot, second)) {
                        dictionary_internal::finishInsertsTogether(dictionary, window, first, second);
                        continue;
                    }
                }
                dictionary_internal::finishInsert(dictionary, window, first);
            }
        }
        if (!searched) {
            advance();
            dictionary_internal::insertNode<true>(dictionary, window, static_cast<int>(r));
        }
    } while (aheadCount > 0);

    flushBits(coder);
    releaseDictionary(dictionary);
}
