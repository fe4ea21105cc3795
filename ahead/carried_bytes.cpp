#include "ahead/carried_bytes.h"

#include "platform/helper_files.h"

int64_t carriedByteSource(uint64_t length, int j) {
    const uint64_t first = static_cast<uint64_t>(MaxMatch + j);  // where byte j is first stored
    if (length <= first) return -1;
    return static_cast<int64_t>(first + (length - 1 - first) / WindowSize * WindowSize);
}

bool carryThrough(CarriedBytes& state, platform::Handle file, uint64_t length) {
    CarriedBytes next = state;
    // The sources of consecutive carried bytes are consecutive but for one step back by 4096
    // where a later byte has not been reached again: at most two runs, each read at once.
    for (int j = 0; j < TwinCount;) {
        const int64_t start = carriedByteSource(length, j);
        if (start < 0) break;  // the later bytes are not reached either
        int end = j + 1;
        while (end < TwinCount && carriedByteSource(length, end) == start + (end - j)) ++end;
        const auto count = static_cast<std::size_t>(end - j);
        if (platform::readFileAt(file, start, next.data() + j, count) != static_cast<long>(count)) return false;
        j = end;
    }
    state = next;
    return true;
}
