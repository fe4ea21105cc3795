// Freezing ahead: while a, u, m or f write their members in order, helpers freeze the coming
// files of the plan (plan/freeze_plan.h), each into memory or, past a size bound, into a private
// scratch file, and each from the carried bytes foretold for it (ahead/carried_bytes.h). The
// main thread draws every line as before and writes a member from its helper's work when that
// work is the one-thread program's: the same file, unchanged since the main thread opened it,
// and for a member short enough to depend on them, frozen from the true carried bytes.
// Anything else (no work yet, work that failed or does not fit) it freezes itself.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "plan/freeze_plan.h"
#include "platform/stream.h"

// While it lives the command freezes ahead, when it codes on more than one thread
// (codingThreads) and the plan holds more than one file. The plan is made only then: the
// one-thread program does nothing more than before.
class FreezingAhead {
public:
    explicit FreezingAhead(std::vector<PlannedFreeze> (*plan)());
    ~FreezingAhead();
    FreezingAhead(const FreezingAhead&) = delete;
    FreezingAhead& operator=(const FreezingAhead&) = delete;
};

// freezeFile's part for the file at path, open as file, whose placeholder header (giving
// originalSize) has been written: true when the member's packed data went into the temporary
// archive from a helper's freeze, with the progress marks drawn, and EngineIo's sizes and CRC
// and the carried bytes left as the encoder leaves them; false when freezeFile is to freeze
// the file itself.
bool writeFrozenAhead(std::string_view path, platform::Stream& file, uint32_t originalSize);
