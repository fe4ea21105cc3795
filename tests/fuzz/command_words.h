// The fuzz targets that run whole commands: a command line taken and run as main does it, from
// the command word on, on the program state as it stands (startRun first).
#pragma once

#include <string>
#include <vector>

#include "driver/arguments.h"
#include "driver/dispatch.h"
#include "driver/gnu_options.h"
#include "driver/switches.h"

namespace fuzz {

inline void runCommandWords(std::vector<std::string>& words) {
    std::erase_if(words, [](const std::string& word) { return takeLongOption(word); });
    if (takeRepair(words)) return;
    takeCommandWord(words);
    checkGnuOptions();
    parseEnvironmentSwitches();
    takeArguments(words);
    finishCommandLine();
    runArchives();
}

}  // namespace fuzz
