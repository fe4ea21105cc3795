// The usage screen.
#pragma once

// Writes the usage screen to standard output and ends the process with exit code 0.
[[noreturn]] void showUsage();
// The same with the long options below it (--help), then exit code 0.
[[noreturn]] void showHelp();
