/*
 * Resets the shared ProgressMeter and draws the row that the engine's ticks fill, so startProgress
 * must come before the member's coding.
 */
#include "ops/progress.h"

#include <algorithm>
#include <string>

#include "core/messages.h"
#include "core/records.h"
#include "engine/engine_io.h"

namespace {

constexpr char placeholder = static_cast<char>(0xB0);  // a light shade
constexpr uint32_t maxMarks = 64;

}  // namespace

void startProgress(uint32_t size, const char* label) {
    ProgressMeter.blocksDone = 0;
    if (SwitchFlags.flagN) {
        ProgressMeter.nextMark = neverMark;
        return;
    }
    // Rounds up, so a part block counts as one; in 32 bits the sum could wrap for sizes near 4
    // GiB.
    ProgressMeter.blockCount = static_cast<uint32_t>((uint64_t{size} + blockSize - 1) / blockSize);
    std::string line = textf("\n  %s :  ", label);
    line.append(std::min(ProgressMeter.blockCount, maxMarks), placeholder);
    line += textf("\r  %s :  ", label);
    printError(line);
    ProgressMeter.nextMark = 0;
}

void closeProgress() {
    if (!SwitchFlags.flagN) printError("\r  ");
}
