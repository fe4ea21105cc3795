// A coder context: every record that freezing or melting a member works on. Contexts share
// nothing, so several members can be frozen or melted at once, one context per thread. Whoever
// runs a coder owns its context and passes it in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bit_io.h"
#include "engine/byte_blocks.h"
#include "engine/dictionary.h"
#include "engine/engine_io.h"
#include "engine/huffman.h"
#include "engine/prefix_table.h"
#include "engine/window.h"
#include "platform/console.h"

struct CoderContext;

// What a coder does when it cannot go on: a failed read (FatalError 13) or write (14), or no
// memory for RootTable (15). The handler must not return.
using CoderFailureHandler = void (*)(const CoderContext& coder, int fatalErrorNumber);
// The one-thread program's handler: fatalError, naming the context's readingName for a read
// and its writingName for a write.
[[noreturn]] void fatalCoderFailure(const CoderContext& coder, int fatalErrorNumber);
// A worker's handler: throws CoderFailure out of the coder, for the owner of the context to
// report when the member's turn comes. The context stays usable for the next member.
struct CoderFailure {
    int fatalErrorNumber;
};
[[noreturn]] void throwCoderFailure(const CoderContext& coder, int fatalErrorNumber);
// The same for a helper's own checks around the coder.
[[noreturn]] void throwCoderFailure(int fatalErrorNumber);

struct CoderContext {
    EngineIoRecord EngineIo;
    ProgressMeterRecord ProgressMeter;
    // Where a due progress mark goes; nullptr counts the ticks and prints nothing, as a worker
    // must while the main thread draws the bars.
    ProgressMarkWriter markWriter = platform::writeErrorByte;
    CoderFailureHandler onFailure = fatalCoderFailure;
    // The names a failed read and a failed write quote: strings that the owner keeps naming
    // the files in hand; nullptr quotes no name.
    const std::string* readingName = nullptr;
    const std::string* writingName = nullptr;
    // Decoded data and copies run through the CRC and the ticks and are not written (a test of
    // the archive).
    bool discard = false;
    // The decoders' output path holds the marks of the blocks it has not yet written, so that
    // a write that fails shows the marks of the blocks up to the failing one and none after it.
    MarkHoldRecord markHold;
    // A helper's record of where each tick came: the length of the output at that moment, so
    // that the main thread draws each mark between the same bytes as the one-thread program.
    std::vector<uint32_t>* tickTrail = nullptr;
    InputBlockRecord inputBlock;    // freezing: the input
    OutputBlockRecord outputBlock;  // melting: the output
    BitWriter bitWriter;            // freezing
    AdaptiveHuffmanRecord AdaptiveHuffman;
    PrefixTableRecord prefixTable;  // melting: the first 8 bits of the codes
    SlidingWindowRecord SlidingWindow;  // with the twins the last frozen member left
    DictionaryRecord Dictionary;
    uint8_t copyBuffer[plainCopyChunk];  // copyWithCrc's transfers
};

// Every record as a new context has it: the I/O record, meter, blocks and bit writer cleared,
// the carried bytes zero, RootTable given back, the marks, failures, names and discard flag
// as at first.
void resetCoder(CoderContext& coder);

// Runs coder.onFailure(number).
[[noreturn]] void failCoder(CoderContext& coder, int fatalErrorNumber);
