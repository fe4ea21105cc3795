// The GNU options every Linux program answers, and the long options for scripts and damaged
// archives, beside the DOS switch words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// "--help" shows the usage screen and the long options, "--version" one line with the
// version; either ends the program with exit code 0. "--raw" (p), "--names" and "--json"
// (l, v), "--lowercase" (e, x) and "--salvage" (every reading command: the walks read on past
// damage) are noted in CommandLine and taken out of argv, wherever they stand; the other words
// are left to takeRepair and the DOS command line. Gives the new argc.
int takeGnuOptions(int argc, char** argv);
// One word: true when it is one of those long options, which it notes.
bool takeLongOption(std::string_view word);
// Once the command is known: a long option that it does not take is a bad switch.
void checkGnuOptions();

// "--repair OLD NEW" among the command words (FatalError 3 when a name is missing) is run at
// once, in place of a command. True when it ran.
bool takeRepair(std::vector<std::string>& words);
