/*
 * Splits a file name into directory and name part, appends it to CommandLine.PatternTable and
 * files its index: under wildcardPatterns when it must be compared, under literalPatterns by its
 * literalKey when a look-up finds it.
 */
#include "core/pattern_table.h"

#include <utility>

#include "core/name_pattern.h"
#include "core/names.h"
#include "core/records.h"

void addPattern(std::string word) {
    // The count starts at -1, so the first name has to make it 0 to get index 0.
    if (CommandLine.patternCount < 0) CommandLine.patternCount = 0;
    const int index = CommandLine.patternCount;
    PatternEntry& entry = CommandLine.PatternTable.emplace_back();
    const std::size_t nameStart = namePartStart(word);
    const std::string_view namePart = std::string_view(word).substr(nameStart);
    entry.whole = wholePatternOf(namePart);
    formOfName(namePart, entry.pattern);
    // This waits until here because namePart is a view into word, and cutting word ends its use.
    word.resize(nameStart);
    entry.directory = std::move(word);
    if (hasNameWildcard(entry.pattern, entry.whole))
        CommandLine.wildcardPatterns.push_back(index);
    else
        CommandLine.literalPatterns[literalKey(entry.directory, patternKey(entry.pattern, entry.whole))].push_back(
            index);
    ++CommandLine.patternCount;
}

void reservePatterns(std::size_t count) {
    CommandLine.PatternTable.reserve(count);
    CommandLine.literalPatterns.reserve(count);
}

std::string literalKey(std::string_view directory, std::string_view nameKey) {
    // No directory part holds a NUL: a name's ends at the first one.
    std::string key(directory);
    key += '\0';
    key += nameKey;
    return key;
}

std::string patternName(int index) {
    const PatternEntry& entry = CommandLine.PatternTable[index];
    return entry.directory + patternText(entry.pattern, entry.whole);
}
