// The usage screen, and the help of --help.
#pragma once

// Write the usage screen (showHelp: followed by the long options) to standard output and end
// the process with exit code 0.
[[noreturn]] void showUsage();
[[noreturn]] void showHelp();
