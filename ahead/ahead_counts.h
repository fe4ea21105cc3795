// For the tests that check that the helpers help: in the builds for tests (ZRV_FAULT_INJECTION)
// ZRV_AHEAD_COUNTS names a file (a DOS path) into which a command that freezes or melts ahead
// writes, as it ends, what its pool found for the members (AheadCounts), as one line:
//   freeze steps=12 taken=9 own=2 late=1 missed=0 unused=0 refused=0 files=0
// Elsewhere nothing is asked and nothing is written. The counts are settled only then: the
// jobs at work are let finish, and the source goes on as far as the members it was short of.
#pragma once

#include <string_view>

#include "ahead/workers.h"

bool aheadCountsWanted();
// coding: "freeze" or "melt".
void reportAheadCounts(std::string_view coding, const AheadCounts& counts);
