// Member selection by the command line's patterns, with its counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/names.h"
#include "core/records.h"
#include "format/selection.h"

namespace {

// Fills the pattern table from plain words, starting from reset records so that no count from an
// earlier case remains.
void setPatterns(const std::vector<std::string>& words) {
    resetRecords();
    CommandLine.patternCount = 0;
    // A copy, because splitPattern puts the 11-character form in the entry and leaves the
    // directory part in word.
    for (std::string word : words) {
        PatternEntry& entry = CommandLine.PatternTable[CommandLine.patternCount++];
        splitPattern(word, entry.pattern);
        entry.directory = word;
    }
}

TEST(MatchMember, SelectionRules) {
    // Without flagP a pattern that has no directory selects in any directory; one with a directory
    // needs exactly that one. Names compare by case and in 8+3 form, so VERYLONGNAME.TEXT is cut
    // to VERYLONG.TEX.
    const struct {
        std::vector<std::string> patterns;
        bool flagP;
        std::string member;
        bool selected;
    } cases[] = {
        {{"*.C"}, false, "X.C", true},
        {{"*.C"}, false, "SUB\\X.C", true},
        {{"*.C"}, true, "X.C", true},
        {{"*.C"}, true, "SUB\\X.C", false},
        {{"SUB\\*.C"}, false, "SUB\\X.C", true},
        {{"SUB\\*.C"}, false, "X.C", false},
        {{"SUB\\*.C"}, false, "TOP\\SUB\\X.C", false},
        {{"*"}, false, "README", true},
        {{"*"}, false, "README.TXT", false},
        {{"README.TXT"}, false, "readme.txt", false},
        {{"*.*"}, false, "readme.txt", true},
        {{"*.*"}, true, "SUB\\A", false},
        {{"VERYLONG.TEX"}, false, "VERYLONGNAME.TEXT", true},
        {{"\\ROOT\\X.C"}, false, "\\ROOT\\X.C", true},
        {{"*.C"}, false, "\\ROOT\\X.C", true},
        {{"ROOT\\X.C"}, false, "\\ROOT\\X.C", false},
        {{"C:\\DOC\\*.*"}, false, "DOC\\A.TXT", false},
        {{"A.C", "B.C"}, false, "B.C", true},
    };
    for (const auto& c : cases) {
        setPatterns(c.patterns);
        // Set after setPatterns so that its resetRecords cannot undo it.
        SwitchFlags.flagP = c.flagP;
        EXPECT_EQ(matchMember(c.member), c.selected) << c.patterns[0] << " p=" << c.flagP << " " << c.member;
    }
}

// Matching goes on past the first entry that selects, and counts add up across calls.
TEST(MatchMember, EveryEntryThatSelectsCounts) {
    setPatterns({"*.C", "X.*", "Y.C", "X.C"});
    EXPECT_TRUE(matchMember("X.C"));
    EXPECT_TRUE(matchMember("SUB\\X.C"));
    EXPECT_FALSE(matchMember("Z.H"));
    // X.C and SUB\X.C each match entries 0, 1 and 3; Z.H adds nothing.
    const uint16_t expected[] = {2, 2, 0, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CommandLine.PatternTable[i].matchCount, expected[i]) << i;
}

}  // namespace
