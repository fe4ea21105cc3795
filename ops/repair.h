// --repair: a new archive of the members that a salvaging walk finds in a damaged one and whose
// data holds, byte for byte as they stand there.
#pragma once

#include <string>

// Writes repaired, which must not exist yet, from damaged, which is only read; each member left
// out and each range skipped gets a line. CommandLine.exitStatus is 1 when anything was left out.
void repairArchive(const std::string& damaged, const std::string& repaired);
