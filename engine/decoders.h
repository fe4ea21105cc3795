// Decoders of the packed methods, each working on one coder context.
#pragma once

#include <cstdint>

#include "engine/window.h"

struct CoderContext;

// A damaged member can make a decoder produce up to the rest of one match beyond its size.
inline constexpr int meltOverrun = MaxMatch - 1;    // 59
inline constexpr int lz5Overrun = Lz5MaxMatch - 1;  // 17

// On entry: EngineIo.input stands at the member's packed data, EngineIo.packedLimit is its
// packed size (or the end of the file is the only bound), EngineIo.remaining its original
// size, EngineIo.crc 0; EngineIo.output is the target, its output block empty. The window is
// set up here; the twins are not touched.
// They decode until EngineIo.remaining <= 0, or until the packed bytes are used up, which
// leaves EngineIo.remaining above 0. Sound data ends exactly at the original size; damaged
// data may go below it by up to meltOverrun or lz5Overrun bytes, all of them written and in
// the CRC. On return the output block is handed to the stream (finishOutput) and EngineIo.crc
// is the CRC of every byte produced; the input stands anywhere up to the end of the member's
// packed bytes (or of the file), so the caller seeks to the next header by the packed size.
void meltMember(CoderContext& coder);       // "-zv1-"
void unpackLz5Member(CoderContext& coder);  // "-lz5-"
// A stored member ("-zv0-", "-lz4-"): copyWithCrc of EngineIo.remaining bytes with the CRC,
// cut to the packed bytes and to what the file holds; EngineIo.remaining keeps what is missing.
void copyStoredMember(CoderContext& coder);
