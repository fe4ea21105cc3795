#include "driver/gnu_options.h"

#include <string_view>

#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "driver/arguments.h"
#include "driver/usage.h"
#include "ops/repair.h"

#ifndef ZRV_BUILD_VERSION
#define ZRV_BUILD_VERSION "unknown"
#endif

void takeGnuOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help") showHelp();
        if (word == "--version") {
            printOutput("zrv 1.14 (build " ZRV_BUILD_VERSION ")\n");
            exitProgram(0);
        }
    }
}

namespace {

// An archive name of --repair in DOS form, with ".ZRV" when it has no extension: the damaged
// archive upper-cased like every archive read, the new one in the spelling typed, which the
// file it makes keeps.
std::string repairArchiveName(std::string word, bool upperCased) {
    if (word.size() > longestName) fatalError(errLongName, word);
    toBackslashes(word);
    if (upperCased) upcaseName(word);
    if (extensionStart(word) == noPosition) word += ".ZRV";
    return word;
}

}  // namespace

bool takeLongOptions(std::vector<std::string>& words) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--salvage") {
            CommandLine.salvage = true;
        } else if (words[i] == "--repair") {
            if (i + 2 >= words.size()) fatalError(errNoArchiveName);
            repairArchive(repairArchiveName(words[i + 1], true), repairArchiveName(words[i + 2], false));
            return true;
        } else {
            rest.push_back(words[i]);
        }
    }
    words = rest;
    return false;
}
