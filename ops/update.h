// Commands a, u, m (files collected from disk merged with the old members) and f (members
// replaced by newer files of the same name).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "plan/collect.h"

// Commands a, u and m.
void updateArchive();
// The library's update, as a: the files given (in compareCollected order, no two equal) merged
// with the old members, of which those whose stored names are in dropped are left out.
void updateArchiveWith(CollectionRecord collection, const std::set<std::string>& dropped);
// Command f.
void freshenArchive();
// Command m, after the commit: removes every collected file that was not left out, unless it
// changed since it was opened (a notice says so).
void deleteMovedFiles(const std::vector<CollectedFile>& files);
