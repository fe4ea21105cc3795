#include "format/selection.h"

#include <string>

#include "core/name_pattern.h"
#include "core/names.h"
#include "core/pattern_table.h"
#include "core/records.h"

namespace {

// Whether an entry with wildcards selects the name split into its directory part and name.
bool selects(const PatternEntry& entry, const std::string& directory, const ComparedName& name) {
    // A pattern with a directory part, or any pattern under switch p, needs the same directory.
    if ((SwitchFlags.flagP || !entry.directory.empty()) && compareNames(directory, entry.directory) != 0) return false;
    return matchesName(entry.pattern, entry.whole, name);
}

// Calls take with the index of every entry that selects the stored name, until take returns
// true. The entries without wildcards are looked up: those of the member's own directory part,
// and, but under switch p, those without one.
template <typename Take>
void forEachSelecting(std::string_view storedName, Take take) {
    std::string directory(storedName);
    const std::size_t nameStart = cutToDirectory(directory);
    const ComparedName name(storedName.substr(nameStart));
    const auto takeLiterals = [&](const std::string& where) {
        for (const bool whole : {false, true}) {
            const auto found = CommandLine.literalPatterns.find(literalKey(where, nameKey(name, whole)));
            if (found == CommandLine.literalPatterns.end()) continue;
            for (const int index : found->second)
                if (take(index)) return true;
        }
        return false;
    };
    if (!CommandLine.literalPatterns.empty()) {
        if (takeLiterals(directory)) return;
        if (!SwitchFlags.flagP && !directory.empty() && takeLiterals("")) return;
    }
    for (const int index : CommandLine.wildcardPatterns)
        if (selects(CommandLine.PatternTable[index], directory, name) && take(index)) return;
}

}  // namespace

bool matchMember(std::string_view storedName) {
    bool selected = false;
    forEachSelecting(storedName, [&](int index) {
        ++CommandLine.PatternTable[index].matchCount;
        selected = true;
        return false;
    });
    return selected;
}

bool wouldMatchMember(std::string_view storedName) {
    bool selected = false;
    forEachSelecting(storedName, [&](int) { return selected = true; });
    return selected;
}
