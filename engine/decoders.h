// Decoders of the packed methods, and the sliding window they share with the encoder.
#pragma once

#include <cstdint>

inline constexpr int WindowSize = 4096;
inline constexpr int FreezeStart = 4036;  // 4096 - 60
inline constexpr int Lz5Start = 4078;     // 4096 - 18

// The window with the 59 bytes behind it that repeat its start (the encoder's comparisons
// never wrap); decoders use the first 4096 only.
extern uint8_t SlidingWindow[WindowSize + 59];

void fillInitialWindow();
// Decode one member from EngineIo.input to the output path until EngineIo.remaining <= 0, or
// until its packed bytes (EngineIo.packedLimit, or up to the end of the file) are used up,
// which leaves EngineIo.remaining above 0.
void meltMember();       // "-zv1-"
void unpackLz5Member();  // "-lz5-"
// A stored member ("-zv0-", "-lz4-"): copyWithCrc of EngineIo.remaining bytes with the CRC,
// cut to the packed bytes and to what the file holds; EngineIo.remaining keeps what is missing.
void copyStoredMember();
