#include "engine/coder_context.h"

#include <cstdlib>

#include "core/messages.h"

void fatalCoderFailure(const CoderContext& coder, int fatalErrorNumber) {
    const std::string* name = fatalErrorNumber == errCannotRead    ? coder.readingName
                              : fatalErrorNumber == errCannotWrite ? coder.writingName
                                                                   : nullptr;
    if (name) fatalError(fatalErrorNumber, *name);
    fatalError(fatalErrorNumber);
}

void throwCoderFailure(const CoderContext&, int fatalErrorNumber) { throwCoderFailure(fatalErrorNumber); }
void throwCoderFailure(int fatalErrorNumber) { throw CoderFailure{fatalErrorNumber}; }

void resetCoder(CoderContext& coder) {
    coder.EngineIo = EngineIoRecord{};
    coder.ProgressMeter = ProgressMeterRecord{};
    coder.markWriter = platform::writeErrorByte;
    coder.onFailure = fatalCoderFailure;
    coder.readingName = coder.writingName = nullptr;
    coder.discard = false;
    coder.markHold = MarkHoldRecord{};
    coder.tickTrail = nullptr;
    coder.inputBlock.pos = coder.inputBlock.end = 0;
    coder.inputBlock.ended = false;
    coder.outputBlock.count = coder.outputBlock.limit = 0;
    coder.outputBlock.started = coder.outputBlock.console = false;
    coder.bitWriter.reset();
    setCarriedBytes(coder.SlidingWindow, CarriedBytes{});
    releaseDictionary(coder.Dictionary);
}

void failCoder(CoderContext& coder, int fatalErrorNumber) {
    // The marks of the blocks already made are on the screen by now (a failed write has let
    // go of those after it).
    endMarkHold(coder);
    coder.onFailure(coder, fatalErrorNumber);
    std::abort();  // a handler that returned: the coder cannot go on
}
