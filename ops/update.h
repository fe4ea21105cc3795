// Commands a, u, m (files collected from disk merged with the old members) and f (members
// replaced by newer files of the same name).
#pragma once

#include <vector>

#include "plan/collect.h"

// Commands a, u and m.
void updateArchive();
// Command f.
void freshenArchive();
// Command m, after the commit: removes every collected file that was not left out, unless it
// changed since it was opened (a notice says so).
void deleteMovedFiles(const std::vector<CollectedFile>& files);
