// The sliding window of the "-zv1-" and "-lz5-" coders: 4096 positions with their fixed initial
// contents, and behind them the encoder's twins of the first positions, so that a string
// starting near the end compares without wrapping.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int WindowSize = 4096;
inline constexpr unsigned windowMask = WindowSize - 1;
inline constexpr int MaxMatch = 60;  // longest "-zv1-" match: the encoder's look-ahead
inline constexpr int MinMatch = 3;   // shortest match worth coding
inline constexpr int Lz5MaxMatch = 18;
// A string of MaxMatch bytes starting at 4095 ends at 4095 + 59: positions 0..58 are repeated.
inline constexpr int TwinCount = MaxMatch - 1;
// Where the first byte of a member goes: a full look-ahead before the end of the window.
inline constexpr int FreezeStart = WindowSize - MaxMatch;  // 4036
inline constexpr int Lz5Start = WindowSize - Lz5MaxMatch;  // 4078

// The twins: the only state one frozen member leaves to the next.
using CarriedBytes = std::array<uint8_t, TwinCount>;

// Positions 0..4095, then the twins of positions 0..58. All zero at first; fillInitialWindow
// sets the 4096 and leaves the twins with what the last frozen member put there. Decoders use
// the first 4096 only and never touch the twins.
struct SlidingWindowRecord {
    uint8_t bytes[WindowSize + TwinCount] = {};
};

void fillInitialWindow(SlidingWindowRecord& window);

// The encoder's store of an input byte at position s, with its twin.
inline void storeWithTwin(SlidingWindowRecord& window, unsigned s, uint8_t b) {
    window.bytes[s] = b;
    if (s < TwinCount) window.bytes[WindowSize + s] = b;
}

CarriedBytes carriedBytes(const SlidingWindowRecord& window);
void setCarriedBytes(SlidingWindowRecord& window, const CarriedBytes& carried);
