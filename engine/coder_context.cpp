#include "engine/coder_context.h"

#include <cstdlib>

#include "core/messages.h"
#include "core/records.h"

CoderContext mainCoder;
EngineIoRecord& EngineIo = mainCoder.EngineIo;
ProgressMeterRecord& ProgressMeter = mainCoder.ProgressMeter;

void fatalCoderFailure(int fatalErrorNumber) {
    switch (fatalErrorNumber) {
        case errCannotRead: fatalError(fatalErrorNumber, FileState.readingName);
        case errCannotWrite: fatalError(fatalErrorNumber, FileState.writingName);
        default: fatalError(fatalErrorNumber);
    }
}

void throwCoderFailure(int fatalErrorNumber) { throw CoderFailure{fatalErrorNumber}; }

void resetCoder(CoderContext& coder) {
    coder.EngineIo = EngineIoRecord{};
    coder.ProgressMeter = ProgressMeterRecord{};
    coder.markWriter = platform::writeErrorByte;
    coder.onFailure = fatalCoderFailure;
    coder.markHold = MarkHoldRecord{};
    coder.tickTrail = nullptr;
    coder.inputBlock.pos = coder.inputBlock.end = 0;
    coder.inputBlock.ended = false;
    coder.outputBlock.count = coder.outputBlock.limit = 0;
    coder.outputBlock.started = coder.outputBlock.console = false;
    coder.bitWriter.reset();
    setCarriedBytes(coder.SlidingWindow, CarriedBytes{});
    releaseDictionary(coder);
}

void failCoder(CoderContext& coder, int fatalErrorNumber) {
    // The marks of the blocks already made are on the screen by now (a failed write has let
    // go of those after it).
    endMarkHold(coder);
    coder.onFailure(fatalErrorNumber);
    std::abort();  // a handler that returned: the coder cannot go on
}
