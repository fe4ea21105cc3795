#include "engine/bit_io.h"

#include "driver/messages.h"
#include "driver/records.h"

BitWriter bitWriter;
BitReader bitReader;

void BitWriter::failWrite() { fatalError(errCannotWrite, FileState.writingName); }
