// Commands e (and x), t and p: every selected member decoded to a file, to the null device
// for its CRC, or to the member output stream that the caller has set up.
#pragma once

#include <string>

// Walks CommandLine.archiveName; returns the number of members whose decoding was begun.
int extractMembers();
// Settles the output path of one member: creates missing directories and decides whether an
// existing file may be replaced (asking unless switch m). False: skip the member.
bool prepareOutput(const std::string& path);
