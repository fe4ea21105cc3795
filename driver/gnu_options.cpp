/*
 * Handles the long options in two steps around the choice of the command. takeGnuOptions notes
 * them in CommandLine and closes the gaps in argv before the DOS words are read; checkGnuOptions,
 * which needs commandLetter, then refuses those that the command does not take. Both work from the
 * rows of longOptions. takeRepair stands apart: it looks through the converted words and runs the
 * repair itself.
 */
#include "driver/gnu_options.h"

#include <string_view>

#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "driver/arguments.h"
#include "driver/usage.h"
#include "ahead/command_coder.h"
#include "ops/repair.h"

#ifndef ZRV_BUILD_VERSION
// Must be a string literal, since --version joins it to its neighbours.
#define ZRV_BUILD_VERSION "unknown"
#endif

namespace {

// --names and --json are two forms of one listing: both at once ask for nothing sound.
void takeListingForm(ListingForm form, std::string_view word) {
    // The same form given twice passes; table means that neither was asked for yet.
    if (CommandLine.listingForm != ListingForm::table && CommandLine.listingForm != form)
        fatalError(errBadSwitch, word);
    CommandLine.listingForm = form;
}

// take and given must work on the same setting, because checkGnuOptions learns only through given
// that the option was used.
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
    {"--salvage", "LVTEXPS", [](std::string_view) { CommandLine.salvage = true; }, [] { return CommandLine.salvage; }},
};

const LongOption* findLongOption(std::string_view word) {
    for (const LongOption& option : longOptions)
        if (option.word == word) return &option;
    return nullptr;
}

}  // namespace

bool takeLongOption(std::string_view word) {
    const LongOption* option = findLongOption(word);
    if (option) option->take(word);
    return option != nullptr;
}

// Packs argv in place: kept never passes i, so no unread word is overwritten. "zrv --raw p a"
// becomes "zrv p a" and gives 3.
int takeGnuOptions(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help") showHelp();
        if (word == "--version") {
            printResult("zrv 1.14 (build " ZRV_BUILD_VERSION ")\n");
            exitProgram(0);
        }
        if (!takeLongOption(word)) argv[kept++] = argv[i];
    }
    // Keeps the null pointer that ends argv behind the last word kept.
    argv[kept] = nullptr;
    return kept;
}

// The words have left argv by now, so the settings are asked instead: --raw with command L fails,
// as "P" has no 'L'.
void checkGnuOptions() {
    for (const LongOption& option : longOptions)
        if (option.given() && option.commands.find(CommandLine.commandLetter) == std::string_view::npos)
            fatalError(errBadSwitch, option.word);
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

bool takeRepair(std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "--repair") continue;
        // Both names must follow: "--repair OLD" alone has i = 0 and size 2, and is refused.
        if (i + 2 >= words.size()) fatalError(errNoArchiveName);
        // Lives until repairArchive returns, as in dispatchCommand around an operation.
        const CommandCoder coder;
        repairArchive(repairArchiveName(words[i + 1], true), repairArchiveName(words[i + 2], false));
        return true;
    }
    return false;
}
