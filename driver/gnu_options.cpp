/*
 * Looks through all the words for the two long options before any DOS parsing; the first one found
 * ends the program, so nothing else runs.
 */
#include "driver/gnu_options.h"

#include <string_view>

#include "core/messages.h"
#include "driver/usage.h"

#ifndef ZRV_BUILD_VERSION
#define ZRV_BUILD_VERSION "unknown"
#endif

void takeGnuOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help") showUsage();
        if (word == "--version") {
            printOutput("zrv 1.14 (build " ZRV_BUILD_VERSION ")\n");
            exitProgram(0);
        }
    }
}
