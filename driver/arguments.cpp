/*
 * Sorts the words of the command line into CommandLine and SwitchFlags. takeCommandWord must come
 * first, because applyExtensionRule asks its question by the updatingCommand it sets.
 * takeArguments then goes by position, with patternCount as its state: at -1 the next word that is
 * no switch is the archive name, at 0 a directory may still come. finishCommandLine runs last, on
 * what the loop left.
 */
#include "driver/arguments.h"

#include "core/messages.h"
#include "core/names.h"
#include "core/pattern_table.h"
#include "driver/commands.h"
#include "driver/switches.h"
#include "platform/codepage.h"

namespace {

bool endsInSeparator(const std::string& word) {
    if (word.empty()) return false;
    const std::size_t slash = findLastChar(word, '\\');
    // A bare drive such as "C:" counts too.
    return (slash != noPosition && slash == word.size() - 1) || word.back() == ':';
}

}  // namespace

// Needs at least one word. "x" becomes 'X' and is removed; "backup" is longer than one letter, so
// it stays as the archive name and the command is L.
void takeCommandWord(std::vector<std::string>& words) {
    std::string& first = words.front();
    if (!first.empty() && first[0] >= 'a' && first[0] <= 'z') first[0] = static_cast<char>(first[0] - 32);
    const CommandEntry* command = first.size() == 1 ? findCommand(first[0]) : nullptr;
    if (command) {
        words.erase(words.begin());
    } else {
        command = findCommand('L');
    }
    CommandLine.commandLetter = command->letter;
    CommandLine.updatingCommand = command->updating;
}

void takeArguments(const std::vector<std::string>& words) {
    reservePatterns(words.size());
    for (std::string word : words) {
        if (word.size() > longestName) fatalError(errLongName, word);
        if (!word.empty() && (word[0] == CommandLine.switchChar || word[0] == '-')) {
            parseSwitchWord(std::string_view(word).substr(1));
            continue;
        }
        // The word as typed names what the program makes of it; upper-casing keeps its length.
        std::string typed = word;
        toBackslashes(typed);
        upcaseName(word);
        toBackslashes(word);
        if (CommandLine.patternCount == -1) {
            CommandLine.archiveName = word;
            applyExtensionRule();
            // The rule only appends, so the tail past the typed length is what it added: docs\old
            // with DOCS\OLD.ZRV gives docs\old.ZRV.
            CommandLine.archiveSpelling = typed + CommandLine.archiveName.substr(typed.size());
            CommandLine.patternCount = 0;
        } else if (CommandLine.patternCount == 0 && !CommandLine.homeDirectory && endsInSeparator(word)) {
            CommandLine.homeDirectory = word;
            CommandLine.homeSpelling = typed;
        } else {
            addPattern(std::move(word));
        }
    }
}

// The first dot counts, so A.B.C has the extension ".B.C"; a dot in a directory name does not.
std::size_t extensionStart(const std::string& name) {
    const std::size_t slash = findLastChar(name, '\\');
    return findChar(name, '.', slash == noPosition ? 0 : slash + 1);
}

void applyExtensionRule() {
    std::string& name = CommandLine.archiveName;
    const std::size_t dot = extensionStart(name);
    if (dot == noPosition) {
        name += ".ZRV";
    } else {
        std::string extension = name.substr(dot);
        upcaseName(extension);
        if (compareNames(extension, ".ZRV") != 0 && SwitchFlags.flagM == 0 && CommandLine.updatingCommand) {
            printError(textf(FatalError[textExtensionQuestion], name.c_str()));
            if (askYesNo() == 'N') exitProgram(1);
        }
    }
    // Checked again after the append: 4093 characters pass in takeArguments but make 4097 with
    // ".ZRV".
    if (name.size() > longestName) fatalError(errLongName, name);
}

void finishCommandLine() {
    if (CommandLine.patternCount == -1) fatalError(errNoArchiveName);
    if (CommandLine.patternCount == 0 && findCommand(CommandLine.commandLetter)->defaultPattern) addPattern("*.*");
    // In DOS form like every other path, so that one given with "/" (as TMP always is) also
    // counts as ending in a separator.
    std::string& work = SwitchFlags.WorkDirectory;
    toBackslashes(work);
    // Measured below with the added separator.
    if (!work.empty() && !endsInSeparator(work)) work += '\\';
    if (work.size() > longestName) fatalError(errLongName, work);
}
