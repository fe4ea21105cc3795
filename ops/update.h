// Commands a, u, m (files collected from disk merged with the old members) and f (members
// replaced by newer files of the same name).
#pragma once

#include <cstdint>
#include <string_view>

#include "plan/collect.h"

// Commands a, u and m.
void updateArchive();
// Command f.
void freshenArchive();
// The ordered merge of the collected files with the old members; returns the number of
// files frozen into the new archive.
uint32_t mergeMembers();
// Opens the file as FileState.memberStream, takes down its length and time in file.opened and
// builds its header in newHeader. A file that the header cannot hold is reported, closed and
// marked left out: false.
bool openCollected(CollectedFile& file);
// Writes the open file into the temporary archive as a new member, using newHeader: at most
// the length the file had when it was opened, with a notice when it changed while it was read.
void freezeFile(std::string_view path);
// Command m, after the commit: removes every collected file that was not left out, unless it
// changed since it was opened (a notice says so).
void deleteMovedFiles();
