/*
 * Holds the program-wide bit coder objects and reports failed writes through fatalError.
 */
#include "engine/bit_io.h"

#include "core/messages.h"
#include "core/records.h"

BitWriter bitWriter;
BitReader bitReader;

void BitWriter::failWrite() { fatalError(errCannotWrite, FileState.writingName); }
