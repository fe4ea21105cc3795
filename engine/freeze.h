// The freeze encoder: one file into "-zv1-" packed data.
#pragma once

struct CoderContext;

// On entry: EngineIo.input is the file at its start, EngineIo.output the place for the packed
// data (after the member's header), EngineIo.remaining the file's size as its header says,
// EngineIo.crc and EngineIo.packedSize 0; the window's twins hold the bytes the last frozen
// member left (carriedBytes), zero for the first.
// Reads EngineIo.input to its end, whatever EngineIo.remaining said, and writes the packed data
// to EngineIo.output, the last byte flushed into the stream (which the caller flushes); sets
// EngineIo.packedSize, EngineIo.crc and EngineIo.frozenSize (the bytes really read). Writes
// nothing when the input is empty or EngineIo.remaining is 0. It leaves in the twins what the
// next member starts from, and holds no RootTable afterwards.
void freezeMember(CoderContext& coder);
