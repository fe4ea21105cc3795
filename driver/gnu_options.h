// The GNU options every Linux program answers, and the long options for scripts, beside the
// DOS switch words.
#pragma once

// "--help" shows the usage screen and the long options, "--version" one line with the
// version; either ends the program with exit code 0. "--raw" (p), "--names" and "--json"
// (l, v) and "--lowercase" (e, x) are noted in CommandLine and taken out of argv, wherever
// they stand; the other words are left to the DOS command line. Gives the new argc.
int takeGnuOptions(int argc, char** argv);
// Once the command is known: a long option that it does not take is a bad switch.
void checkGnuOptions();
