// The GNU options every Linux program answers, beside the DOS switch words.
#pragma once

// "--help" shows the usage screen, "--version" one line with the version; either ends the
// program with exit code 0. Any other words are left to the DOS command line.
void takeGnuOptions(int argc, char** argv);
