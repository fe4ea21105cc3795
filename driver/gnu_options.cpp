#include "driver/gnu_options.h"

#include <string_view>

#include "core/messages.h"
#include "core/records.h"
#include "driver/usage.h"

#ifndef ZRV_BUILD_VERSION
#define ZRV_BUILD_VERSION "unknown"
#endif

namespace {

// --names and --json are two forms of one listing: both at once ask for nothing sound.
void takeListingForm(ListingForm form, std::string_view word) {
    if (CommandLine.listingForm != ListingForm::table && CommandLine.listingForm != form)
        fatalError(errBadSwitch, word);
    CommandLine.listingForm = form;
}

struct LongOption {
    std::string_view word;
    std::string_view commands;  // the command letters that take it
    void (*take)(std::string_view word);
    bool (*given)();
};

constexpr LongOption longOptions[] = {
    {"--raw", "P", [](std::string_view) { CommandLine.rawData = true; }, [] { return CommandLine.rawData; }},
    {"--names", "LV", [](std::string_view word) { takeListingForm(ListingForm::names, word); },
     [] { return CommandLine.listingForm == ListingForm::names; }},
    {"--json", "LV", [](std::string_view word) { takeListingForm(ListingForm::json, word); },
     [] { return CommandLine.listingForm == ListingForm::json; }},
    {"--lowercase", "EX", [](std::string_view) { CommandLine.lowercaseNames = true; },
     [] { return CommandLine.lowercaseNames; }},
};

const LongOption* findLongOption(std::string_view word) {
    for (const LongOption& option : longOptions)
        if (option.word == word) return &option;
    return nullptr;
}

}  // namespace

int takeGnuOptions(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help") showHelp();
        if (word == "--version") {
            printResult("zrv 1.14 (build " ZRV_BUILD_VERSION ")\n");
            exitProgram(0);
        }
        if (const LongOption* option = findLongOption(word))
            option->take(word);
        else
            argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    return kept;
}

void checkGnuOptions() {
    for (const LongOption& option : longOptions)
        if (option.given() && option.commands.find(CommandLine.commandLetter) == std::string_view::npos)
            fatalError(errBadSwitch, option.word);
}
