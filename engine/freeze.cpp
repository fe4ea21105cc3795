#include "engine/freeze.h"

#include <cassert>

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
    resetHuffman(coder);
    resetDictionary(coder);
    fillInitialWindow(coder.SlidingWindow);
    uint8_t* const window = coder.SlidingWindow.bytes;
    DictionaryRecord& dictionary = coder.Dictionary;

    // The look-ahead: up to MaxMatch bytes from r on.
    int aheadCount = 0;
    while (aheadCount < MaxMatch) {
        const int c = readInputByte(coder);
        if (c < 0) break;
        window[FreezeStart + aheadCount] = static_cast<uint8_t>(c);
        ++aheadCount;
    }
    if (aheadCount == 0) {  // the file turned out empty: no member data at all
        releaseDictionary(coder);
        return;
    }
    // The spaces before the start are in the dictionary, so the first bytes can match them.
    for (int i = 1; i <= MaxMatch; ++i) insertString(coder, FreezeStart - i);
    unsigned r = FreezeStart;
    unsigned s = 0;  // receives the next input byte; always r + MaxMatch
    insertAndFindMatch(coder, static_cast<int>(r));

    // Each round codes the item at r: positions r .. r + aheadCount - 1 hold input not yet
    // coded, the dictionary holds every position from r - FreezeStart to r, and s is where
    // the byte MaxMatch ahead of r goes. The last item ends exactly at the last input byte.
    do {
        assert(aheadCount > 0 && aheadCount <= MaxMatch && s == ((r + MaxMatch) & windowMask));
        int n = 1;
        const int length = dictionary.matchLength > aheadCount ? aheadCount : dictionary.matchLength;
        if (length < MinMatch) {
            encodeSymbol(coder, window[r]);
        } else {
            n = length;
            encodeSymbol(coder, n + MatchSymbolBase);
            encodePosition(coder, dictionary.matchPosition);
        }
        for (int i = 1; i <= n; ++i) {
            dictionary_internal::deleteNode(dictionary, static_cast<int>(s));
            const int c = takeInputByte(coder);
            if (c < 0) {
                --aheadCount;  // past the end, position s keeps its stale byte
            } else {
                storeWithTwin(coder.SlidingWindow, s, static_cast<uint8_t>(c));
            }
            s = (s + 1) & windowMask;
            r = (r + 1) & windowMask;
            if (i < n) {
                dictionary_internal::insertNode<false>(dictionary, window, static_cast<int>(r));
            } else {
                dictionary_internal::insertNode<true>(dictionary, window, static_cast<int>(r));
            }
        }
    } while (aheadCount > 0);

    flushBits(coder);
    releaseDictionary(coder);
}

void freezeMember() { freezeMember(mainCoder); }
