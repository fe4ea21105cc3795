// The freeze encoder: one file into "-zv1-" packed data.
#pragma once

// Reads EngineIo.input to its end and writes the packed data to EngineIo.output; sets
// EngineIo.packedSize, EngineIo.crc and EngineIo.frozenSize (the bytes really read). Writes
// nothing when the input is empty or EngineIo.remaining is 0.
void freezeMember();
