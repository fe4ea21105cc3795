#include "format/selection.h"

#include <string>

#include "core/names.h"
#include "core/records.h"

bool matchMember(std::string_view storedName) {
    std::string directory(storedName);
    char form[12];
    splitPattern(directory, form);
    bool selected = false;
    for (int i = 0; i < CommandLine.patternCount; ++i) {
        PatternEntry& entry = CommandLine.PatternTable[i];
        // A pattern with a directory part, or any pattern under switch p, needs the same directory.
        if ((SwitchFlags.flagP || !entry.directory.empty()) && compareNames(directory, entry.directory) != 0)
            continue;
        if (!matchPattern(entry.pattern, form)) continue;
        ++entry.matchCount;
        selected = true;
    }
    return selected;
}
