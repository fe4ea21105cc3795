// zrv: start-up, then one command on one archive or on each archive a wildcard names.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/records.h"
#include "driver/arguments.h"
#include "driver/dispatch.h"
#include "driver/gnu_options.h"
#include "core/messages.h"
#include "core/names.h"
#include "driver/start_run.h"
#include "driver/switches.h"
#include "driver/usage.h"
#include "platform/calls.h"
#include "platform/console.h"

namespace {

void exitHook() { restoreBreakState(); }

std::vector<std::string> takeWords(int argc, char** argv) {
    std::vector<std::string> words;
    const auto converted = platform::commandLineWords(argc, argv);
    for (std::size_t i = 0; i < converted.size(); ++i) {
        if (!converted[i]) {
            // The word itself cannot be shown in the program's charset: its ASCII part can.
            std::string shown = argv[i + 1];
            for (char& c : shown)
                if (static_cast<unsigned char>(c) >= 0x80) c = '?';
            fatalMessage(textOf(textWordWithoutCp866Form), shown);
        }
        words.push_back(*converted[i]);
    }
    return words;
}

[[noreturn]] void runProgram(int argc, char** argv) {
    platform::openMissingStandardStreams();
    platform::setBreakHook(onCtrlBreak);
    platform::setClosedOutputHook(onClosedOutput);
    platform::installBreakSignals();
    startRun();
    CommandLine.savedBreakState = platform::breakChecking();
    platform::setBreakChecking(true);
    std::atexit(exitHook);
    argc = takeGnuOptions(argc, argv);

    printError(textOf(textBanner));
    printOutput("\n");
    CommandLine.switchChar = getSwitchCharacter();

    std::vector<std::string> words = takeWords(argc, argv);
    if (takeRepair(words)) {
        printError("\n");
        exitProgram(CommandLine.exitStatus);
    }
    if (words.empty()) showUsage();
    takeCommandWord(words);
    checkGnuOptions();
    parseEnvironmentSwitches();
    CommandLine.patternCount = -1;
    CommandLine.homeDirectory.reset();
    takeArguments(words);
    finishCommandLine();
    runArchives();
    exitProgram(CommandLine.exitStatus);
}

}  // namespace

// A fatal error comes back here as a value, its message given and its clean-up done: the
// process ends with its code.
int main(int argc, char** argv) {
    const CatchingFailures catching;
    try {
        runProgram(argc, argv);
    } catch (const FatalFailure& failure) {
        platform::exitProcess(failure.exitCode);
    }
}
