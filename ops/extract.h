// Commands e (and x), t and p: every selected member decoded to a file, to the null device
// for its CRC, or to the member output stream that the caller has set up.
#pragma once

#include <string>

#include "platform/stream.h"

// Walks CommandLine.archiveName; returns the number of members whose decoding was begun.
int extractMembers();
// Settles the output path of one member: creates missing directories and decides whether an
// existing file may be replaced (asking unless switch m). False: skip the member.
bool prepareOutput(const std::string& path);
// Decodes the member of oldHeader (method: its index, a known one) from the archive, which
// stands at its data, into output, through EngineIo.
void decodeMember(int method, platform::Stream& archive, platform::Stream& output);
// After decodeMember: the member was cut short or failed its CRC.
bool decodedMemberDamaged();
