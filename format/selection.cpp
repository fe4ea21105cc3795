#include "format/selection.h"

#include <string>

#include "core/names.h"
#include "core/records.h"

namespace {

// Whether the pattern entry selects the name split into its directory and 8.3 form.
bool selects(const PatternEntry& entry, const std::string& directory, const char* form) {
    // A pattern with a directory part, or any pattern under switch p, needs the same directory.
    if ((SwitchFlags.flagP || !entry.directory.empty()) && compareNames(directory, entry.directory) != 0) return false;
    return matchPattern(entry.pattern, form);
}

}  // namespace

bool matchMember(std::string_view storedName) {
    std::string directory(storedName);
    char form[12];
    splitPattern(directory, form);
    bool selected = false;
    for (int i = 0; i < CommandLine.patternCount; ++i) {
        PatternEntry& entry = CommandLine.PatternTable[i];
        if (!selects(entry, directory, form)) continue;
        ++entry.matchCount;
        selected = true;
    }
    return selected;
}

bool wouldMatchMember(std::string_view storedName) {
    std::string directory(storedName);
    char form[12];
    splitPattern(directory, form);
    for (int i = 0; i < CommandLine.patternCount; ++i)
        if (selects(CommandLine.PatternTable[i], directory, form)) return true;
    return false;
}
