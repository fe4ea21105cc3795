// The only state one frozen member passes to the next: the window's twins (engine/window.h),
// foretold from the files alone, so that members can be frozen out of order. Freezing a file
// of L bytes stores its byte i at window position (FreezeStart + i) mod 4096, and the twin of
// position j (below TwinCount) with it once the look-ahead is full: carried byte j becomes the
// last byte whose index is MaxMatch + j plus a multiple of 4096, if the file reaches it.
#pragma once

#include <cstdint>

#include "engine/window.h"
#include "platform/file.h"

// Files shorter than this code differently after different carried bytes; a longer file
// overwrites all of them before it could meet one.
inline constexpr uint64_t carriedBytesMatterBelow = MaxMatch + TwinCount;  // 119

// The index in a file of length bytes (the count the freezer reads) of the byte that becomes
// carried byte j, or -1 when the file leaves carried byte j as it was.
int64_t carriedByteSource(uint64_t length, int j);

// The carried bytes after freezing the first length bytes of the open file from state: reads
// just the bytes that stay behind, without moving the handle. False when they cannot all be
// read (state is then unchanged).
bool carryThrough(CarriedBytes& state, platform::Handle file, uint64_t length);
