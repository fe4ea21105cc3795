// The GNU options every Linux program answers, beside the DOS switch words, and the long
// options of this one.
#pragma once

#include <string>
#include <vector>

// "--help" shows the usage screen, "--version" one line with the version; either ends the
// program with exit code 0. Any other words are left to takeLongOptions and the DOS command
// line.
void takeGnuOptions(int argc, char** argv);

// Takes the long options out of the command words: "--salvage" (the reading walks read on past
// damage) sets CommandLine.salvage; "--repair OLD NEW" (FatalError 3 when a name is missing)
// is run at once, in place of a command. True when it ran.
bool takeLongOptions(std::vector<std::string>& words);
