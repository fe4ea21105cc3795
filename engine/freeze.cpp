#include "engine/freeze.h"

#include "engine/bit_io.h"
#include "engine/decoders.h"
#include "engine/dictionary.h"
#include "engine/engine_io.h"
#include "engine/engine_io_internal.h"
#include "engine/huffman.h"

namespace {

constexpr int lookAhead = MaxMatch;      // bytes from r on that a match may cover
constexpr int twinCount = MaxMatch - 1;  // window bytes repeated behind position 4095
constexpr unsigned windowMask = WindowSize - 1;

}  // namespace

void freezeMember() {
    EngineIo.frozenSize = 0;
    if (EngineIo.remaining == 0) return;
    resetInput();
    resetHuffman();
    resetDictionary();
    fillInitialWindow();
    uint8_t* const window = SlidingWindow;

    int aheadCount = 0;
    while (aheadCount < lookAhead) {
        const int c = readInputByte();
        if (c < 0) break;
        window[FreezeStart + aheadCount] = static_cast<uint8_t>(c);
        ++aheadCount;
    }
    if (aheadCount == 0) {  // the file turned out empty: no member data at all
        releaseDictionary();
        return;
    }
    // The spaces before the start are in the dictionary, so the first bytes can match them.
    for (int i = 1; i <= lookAhead; ++i) insertString(FreezeStart - i);
    unsigned r = FreezeStart;
    unsigned s = 0;  // receives the next input byte; always r + 60
    insertAndFindMatch(static_cast<int>(r));

    do {
        int n = 1;
        const int length = Dictionary.matchLength > aheadCount ? aheadCount : Dictionary.matchLength;
        if (length < MinMatch) {
            encodeSymbol(window[r]);
        } else {
            n = length;
            encodeSymbol(n + MatchSymbolBase);
            encodePosition(Dictionary.matchPosition);
        }
        for (int i = 1; i <= n; ++i) {
            deleteString(static_cast<int>(s));
            const int c = takeInputByte();
            if (c < 0) {
                --aheadCount;  // past the end, position s keeps its stale byte
            } else {
                window[s] = static_cast<uint8_t>(c);
                if (s < twinCount) window[WindowSize + s] = static_cast<uint8_t>(c);
            }
            s = (s + 1) & windowMask;
            r = (r + 1) & windowMask;
            if (i < n) {
                insertString(static_cast<int>(r));
            } else {
                insertAndFindMatch(static_cast<int>(r));
            }
        }
    } while (aheadCount > 0);

    flushBits();
    releaseDictionary();
}
