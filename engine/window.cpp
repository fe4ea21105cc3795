/*
 * Sets the window's 4096 starting bytes and, separately, copies its twins out and back in.
 */
#include "engine/window.h"

#include <cstring>

void fillInitialWindow(SlidingWindowRecord& window) {
    uint8_t* const w = window.bytes;
    // Value v fills 13v to 13v + 12, so 255 ends at 3327.
    for (int v = 0; v < 256; ++v) std::memset(w + 13 * v, v, 13);
    for (int v = 0; v < 256; ++v) {
        w[3328 + v] = static_cast<uint8_t>(v);
        w[3584 + v] = static_cast<uint8_t>(255 - v);
    }
    std::memset(w + 3840, 0x00, 128);
    std::memset(w + 3968, 0x20, 128);
}

CarriedBytes carriedBytes(const SlidingWindowRecord& window) {
    CarriedBytes carried;
    std::memcpy(carried.data(), window.bytes + WindowSize, TwinCount);
    return carried;
}

void setCarriedBytes(SlidingWindowRecord& window, const CarriedBytes& carried) {
    // Positions 0..58 stay as they are, so they may differ from their twins afterwards.
    std::memcpy(window.bytes + WindowSize, carried.data(), TwinCount);
}
