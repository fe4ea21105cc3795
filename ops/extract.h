// Commands e (and x), t and p: the members that the reading plan takes decoded into the
// command's sink: files, the null device for their CRC, or a stream.
#pragma once

#include "ops/extraction_sink.h"
#include "platform/stream.h"

// Walks CommandLine.archiveName; returns the number of members whose decoding was begun.
int extractMembers(ExtractionSink& sink);
// Decodes the member of oldHeader (method: its index, a known one) from the archive, which
// stands at its data, into output, through EngineIo; discarding, the data only run through
// the CRC.
void decodeMember(int method, platform::Stream& archive, platform::Stream& output, bool discard);
// After decodeMember: the member was cut short or failed its CRC.
bool decodedMemberDamaged();
