// Switch words and their outcomes in SwitchFlags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/records.h"
#include "driver/switches.h"

namespace {

// Runs switch words through parseSwitchWord and compares the global SwitchFlags with what is
// expected. Flags keep their values from one word to the next, so the words of a row build on each
// other and each test calls resetRecords first. A SwitchCase holds the words in the order typed
// and the state after the last one; further tests cover six simple letters and the words that end
// the program.
struct SwitchCase {
    const char* description;
    std::vector<std::string> words;  // each without its leading switch character
    int r, x, v, w, m;
    // "less" is what a reset leaves here, so it stands in the rows that name no viewer.
    const char* viewer;
    const char* work;
    const char* keyword;
};

// For {"r2", "r"} the first word sets r to 2 and x to 1; the second finds r non-zero and makes it
// 0, leaving x alone. In "v+m" the '+' is taken as a suffix, so m is parsed as a switch and not as
// a viewer's name.
const SwitchCase switchCases[] = {
    {"r turns on recursion and extended names", {"r"}, 1, 1, 0, 0, 0, "less", "", ""},
    {"x- after r keeps recursion, drops names", {"r", "x-"}, 1, 0, 0, 0, 0, "less", "", ""},
    {"r2 sets 2 and extended names", {"r2"}, 2, 1, 0, 0, 0, "less", "", ""},
    {"a second r toggles recursion off, names stay", {"r2", "r"}, 0, 1, 0, 0, 0, "less", "", ""},
    {"several letters share one word", {"r-x+m"}, 0, 1, 0, 0, 1, "less", "", ""},
    {"v alone toggles", {"v"}, 0, 0, 1, 0, 0, "less", "", ""},
    {"v twice toggles back", {"v", "v"}, 0, 0, 0, 0, 0, "less", "", ""},
    {"v with text names the viewer", {"vLIST"}, 0, 0, 1, 0, 0, "LIST", "", ""},
    {"v2 then a viewer keeps 2", {"v2", "vLIST"}, 0, 0, 2, 0, 0, "LIST", "", ""},
    {"a suffix after v wins and parsing goes on", {"v+m"}, 0, 0, 1, 0, 1, "less", "", ""},
    {"w with text sets the work directory", {"wD:\\TMP"}, 0, 0, 0, 1, 0, "less", "D:\\TMP", ""},
    {"w- turns the flag off, keeps the text", {"wD:\\TMP", "w-"}, 0, 0, 0, 0, 0, "less", "D:\\TMP", ""},
    {"text after v may hold a question mark", {"vA?B"}, 0, 0, 1, 0, 0, "A?B", "", ""},
    {"k alone gives an empty keyword", {"k"}, 0, 0, 0, 0, 0, "less", "", ""},
    {"kr is the keyword r, not recursion", {"kr"}, 0, 0, 0, 0, 0, "less", "", "r"},
    {"k ends the word", {"mkABC"}, 0, 0, 0, 0, 1, "less", "", "ABC"},
    {"an empty word does nothing", {""}, 0, 0, 0, 0, 0, "less", "", ""},
};

class SwitchWords : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchWords, SetTheFlags) {
    const SwitchCase& c = GetParam();
    resetRecords();
    for (const std::string& word : c.words) parseSwitchWord(word);
    EXPECT_EQ(SwitchFlags.flagR, c.r);
    EXPECT_EQ(SwitchFlags.flagX, c.x);
    EXPECT_EQ(SwitchFlags.flagV, c.v);
    EXPECT_EQ(SwitchFlags.flagW, c.w);
    EXPECT_EQ(SwitchFlags.flagM, c.m);
    EXPECT_EQ(SwitchFlags.viewerName, c.viewer);
    EXPECT_EQ(SwitchFlags.WorkDirectory, c.work);
    EXPECT_EQ(SwitchFlags.sfxKeyword, c.keyword);
}

// GoogleTest accepts only letters, digits and underscores in these names, so the index is used and
// not the description.
INSTANTIATE_TEST_SUITE_P(Table, SwitchWords, testing::ValuesIn(switchCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SwitchWords, EveryPlainLetterTogglesItsOwnFlag) {
    // Pointers to members let one loop check each letter against its own field.
    const std::pair<char, uint8_t SwitchFlagsRecord::*> letters[] = {
        {'p', &SwitchFlagsRecord::flagP}, {'a', &SwitchFlagsRecord::flagA}, {'c', &SwitchFlagsRecord::flagC},
        {'n', &SwitchFlagsRecord::flagN}, {'t', &SwitchFlagsRecord::flagT}, {'m', &SwitchFlagsRecord::flagM},
    };
    for (const auto& [letter, flag] : letters) {
        resetRecords();
        parseSwitchWord(std::string(1, letter));
        EXPECT_EQ(SwitchFlags.*flag, 1) << letter;
        parseSwitchWord(std::string(1, letter) + "2");
        EXPECT_EQ(SwitchFlags.*flag, 2) << letter;
        // The flag is 2 here, so this tells toggling to 0 apart from flipping a single bit, which
        // would give 3.
        parseSwitchWord(std::string(1, letter));
        EXPECT_EQ(SwitchFlags.*flag, 0) << letter << ": any non-zero value toggles to 0";
    }
}

// Refusal exits the process, so each word runs in a child, reset included. In "rX" the r is valid
// and the capital X after it is refused.
TEST(SwitchWords, LettersOutsideTheTableAreRefused) {
    for (const char* word : {"R", "3", "+", "rX"}) {
        EXPECT_EXIT(
            {
                resetRecords();
                parseSwitchWord(word);
            },
            testing::ExitedWithCode(2), "switch\n")
            << word;
    }
}

}  // namespace
