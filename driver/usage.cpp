// The usage screen, written to standard output in one piece: its head and tail from the table
// of texts, its command lines from the command table.
#include "driver/usage.h"

#include <cassert>
#include <string>
#include <vector>

#include "core/messages.h"
#include "driver/commands.h"

namespace {

struct UsageEntry {
    std::string letters;  // lower case, separated by commas: "e,x"
    TextId text;
};

// Neighbours in the table with the same text share one entry.
std::vector<UsageEntry> usageEntries() {
    std::vector<UsageEntry> entries;
    for (const CommandEntry& command : commandTable()) {
        const char letter = static_cast<char>(command.letter - 'A' + 'a');
        if (!entries.empty() && entries.back().text == command.usageText) {
            entries.back().letters += {',', letter};
        } else {
            entries.push_back({std::string(1, letter), command.usageText});
        }
    }
    return entries;
}

// Two entries to a line, the colons after the letters in two fixed columns:
// "     a: Add to archive                  u: Update files in archive".
std::string commandLines() {
    const std::vector<UsageEntry> entries = usageEntries();
    assert(entries.size() % 2 == 0);
    std::string lines;
    for (std::size_t i = 0; i < entries.size(); i += 2) {
        const UsageEntry& left = entries[i];
        const UsageEntry& right = entries[i + 1];
        lines += textf("%6s: %-30s%3s: %s\n", left.letters.c_str(), textOf(left.text), right.letters.c_str(),
                       textOf(right.text));
    }
    return lines;
}

std::string usageScreen() { return textOf(textUsageHead) + commandLines() + textOf(textUsageTail); }

}  // namespace

void showUsage() {
    printOutput(usageScreen());
    exitProgram(0);
}

void showHelp() {
    printOutput(usageScreen() + textOf(textUsageLongOptions));
    exitProgram(0);
}
