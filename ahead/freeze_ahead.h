// Freezing ahead: while a, u, m or f write their members in order, helpers freeze the files
// of the plan's coming freeze steps (plan/update_plan.h), each into memory or, past a size
// bound, into a private scratch file, and each from the carried bytes foretold for it
// (ahead/carried_bytes.h). The main thread draws every line as before and writes a member from
// its helper's work when that work is the one-thread program's: the same file, unchanged since
// the main thread opened it, and for a member short enough to depend on them, frozen from the
// true carried bytes. Anything else (no work yet, work that failed or does not fit) it freezes
// itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "plan/update_plan.h"
#include "platform/stream.h"

class FreezeAhead;

// While it lives the command freezes ahead, when it codes on more than one thread
// (codingThreads) and the plan holds more than one freeze step: one job for each of them,
// keyed by the step's index. The plan outlives it.
class FreezingAhead {
public:
    explicit FreezingAhead(const UpdatePlan& plan);
    ~FreezingAhead();
    FreezingAhead(const FreezingAhead&) = delete;
    FreezingAhead& operator=(const FreezingAhead&) = delete;

    // freezeFile's part for the plan's freeze step of that index, the file at path, open as
    // file, whose placeholder header (giving originalSize) has been written: true when the
    // member's packed data went into the temporary archive from a helper's freeze, with the
    // progress marks drawn, and EngineIo's sizes and CRC and the carried bytes left as the
    // encoder leaves them; false when freezeFile is to freeze the file itself.
    bool write(std::size_t step, std::string_view path, platform::Stream& file, uint32_t originalSize);

private:
    std::unique_ptr<FreezeAhead> ahead_;
};
