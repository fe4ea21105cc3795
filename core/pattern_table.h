// The command line's pattern table: the entry of each file name given, with the index of the
// entries without wildcards.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends the entry of a file name (upper-cased, with backslashes) to the PatternTable, and
// indexes it when it holds no wildcard.
void addPattern(std::string word);

// Makes room for this many entries at once, for a command line of thousands of names.
void reservePatterns(std::size_t count);

// Where CommandLine.literalPatterns holds the entries of this directory part whose name part
// has the key (patternKey, nameKey of core/name_pattern.h).
std::string literalKey(std::string_view directory, std::string_view nameKey);

// The entry as the name typed: its directory part, then its name part.
std::string patternName(int index);
