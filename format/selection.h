// Member selection: whether the command line's patterns select a stored name.
#pragma once

#include <string_view>

// True when at least one PatternTable entry selects the name; every entry that does counts it.
bool matchMember(std::string_view storedName);
// The same answer without counting, for a walk ahead of the command's own (on any thread).
bool wouldMatchMember(std::string_view storedName);
