// The progress line of one member, drawn on the error stream while it is melted or frozen:
// the label, a row of placeholders, and the marks that the engine's tick writes over them.
#pragma once

#include <cstdint>

// Starts the line for a member of size bytes (nothing is drawn with switch n).
void startProgress(uint32_t size, const char* label);
// Returns the cursor to the label, so the completion word printed next overwrites it.
void closeProgress();
