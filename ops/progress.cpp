/*
 * Draws a member's progress line on the error stream and sets up the meter record that counts its
 * blocks; with switch n it draws nothing.
 */
#include "ops/progress.h"

#include <algorithm>
#include <string>

#include "core/messages.h"
#include "core/records.h"
#include "engine/engine_io.h"
#include "ahead/command_coder.h"

namespace {

constexpr char placeholder = static_cast<char>(0xB0);  // a light shade
constexpr uint32_t maxMarks = 64;

}  // namespace

void startProgress(uint32_t size, const char* label) {
    ProgressMeterRecord& meter = commandCoder().ProgressMeter;
    meter.blocksDone = 0;
    if (SwitchFlags.flagN) {
        meter.nextMark = neverMark;
        return;
    }
    // Rounded up in 64 bits, so a size near 4 GiB cannot wrap.
    meter.blockCount = static_cast<uint32_t>((uint64_t{size} + blockSize - 1) / blockSize);
    const std::string labelled = std::string("  ") + label + " :  ";
    std::string line = "\n" + labelled;
    line.append(std::min(meter.blockCount, maxMarks), placeholder);
    // The label is printed again to leave the cursor on the first placeholder.
    line += "\r" + labelled;
    printError(line);
    meter.nextMark = 0;
}

void closeProgress() {
    if (!SwitchFlags.flagN) printError("\r  ");
}
