// Member selection by the command line's patterns, with its counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/names.h"
#include "core/pattern_table.h"
#include "core/records.h"
#include "format/selection.h"

namespace {

// Checks which member names a list of command-line patterns selects and how often each pattern is
// counted. setPatterns clears the records and enters the words through addPattern, so table index
// i belongs to word i. The tests then set flagP if they need it and ask matchMember, which answers
// for the whole list and raises matchCount in each entry that fits; wouldMatchMember must give the
// same answer. The flag has to follow setPatterns, whose reset could otherwise undo it.
void setPatterns(const std::vector<std::string>& words) {
    resetRecords();
    CommandLine.patternCount = 0;
    for (const std::string& word : words) addPattern(word);
}

TEST(MatchMember, SelectionRules) {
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
        SwitchFlags.flagP = c.flagP;
        EXPECT_EQ(matchMember(c.member), c.selected) << c.patterns[0] << " p=" << c.flagP << " " << c.member;
    }
}

// A name part longer than 8.3 is compared with the whole name and extension, without regard
// to case; every other pattern by the 11-character forms, as above.
TEST(MatchMember, LongPatternsSelectOnlyTheirOwnNames) {
    const struct {
        std::string pattern;
        bool flagP;
        std::string member;
        bool selected;
    } cases[] = {
        {"REPORT_JANUARY.TXT", false, "REPORT_JANUARY.TXT", true},
        {"REPORT_JANUARY.TXT", false, "REPORT_JULY.TXT", false},
        {"REPORT_JANUARY.TXT", false, "report_january.txt", true},
        {"REPORT_JANUARY.TXT", false, "REPORT_JANUARY.TXTX", false},
        {"REPORT_JANUARY.*", false, "REPORT_JANUARY.DOC", true},
        {"REPORT_JANUARY.*", false, "REPORT_JUNE.DOC", false},
        {"REPORT_*.TXT", false, "REPORT_JULY.TXT", true},
        {"REPORT_*.TXT", false, "REPORT_JANUARY.TXT", true},
        {"REPORT_J.TXT", false, "REPORT_JANUARY.TXT", true},
        {"VERYLONGNAME.TEXT", false, "VERYLONGNAME.TEXT", true},
        {"VERYLONGNAME.TEXT", false, "VERYLONGNAME.TEX", false},
        {"VERYLONGNAME.TEXT", false, "VERYLONGNAMES.TEXT", false},
        {"*.TEXT", false, "A.TEXT", true},
        {"*.TEXT", false, "A.TEX", false},
        {"*.TEXT", false, "A.TEXTS", false},
        {"REPORT_JAN?ARY.TXT", false, "REPORT_JANUARY.TXT", true},
        {"REPORT_JAN?ARY.TXT", false, "REPORT_JANARY.TXT", false},
        {"REPORT_JANUARY?.TXT", false, "REPORT_JANUARY.TXT", true},
        {"REPORT_JANUAR?.TXT", false, "REPORT_JANUARYX.TXT", false},
        {"REPORT_JAN*", false, "REPORT_JANUARY", true},
        {"REPORT_JAN*", false, "REPORT_JANUARY.TXT", false},
        {"A.B.CD", false, "A.B.CD", true},
        {"A.B.CD", false, "A.B.CDE", false},
        {"SUB\\REPORT_JANUARY.TXT", false, "SUB\\REPORT_JANUARY.TXT", true},
        {"SUB\\REPORT_JANUARY.TXT", false, "REPORT_JANUARY.TXT", false},
        {"SUB\\REPORT_JANUARY.TXT", false, "sub\\REPORT_JANUARY.TXT", false},
        {"REPORT_JANUARY.TXT", false, "SUB\\REPORT_JANUARY.TXT", true},
        {"REPORT_JANUARY.TXT", true, "SUB\\REPORT_JANUARY.TXT", false},
        {"REPORT_JANUARY.TXT", true, "REPORT_JANUARY.TXT", true},
        {"X.C", false, "SUB\\X.C", true},
        {"X.C", true, "SUB\\X.C", false},
    };
    for (const auto& c : cases) {
        setPatterns({c.pattern});
        SwitchFlags.flagP = c.flagP;
        EXPECT_EQ(matchMember(c.member), c.selected) << c.pattern << " p=" << c.flagP << " " << c.member;
        EXPECT_EQ(wouldMatchMember(c.member), c.selected) << c.pattern << " p=" << c.flagP << " " << c.member;
    }
}

TEST(MatchMember, ManyNamesEachCountTheirOwn) {
    std::vector<std::string> words;
    for (int i = 0; i < 10000; ++i) words.push_back("F" + std::to_string(i) + ".TXT");
    // These four land at indexes 10000 to 10003, behind the numbered names, and cover a duplicate,
    // a wildcard, a directory and a long name.
    words.insert(words.end(), {"F7.TXT", "*.TXT", "SUB\\F7.TXT", "LONG_NAME_7.TXT"});
    setPatterns(words);
    // LONG_NAME_77.TXT is selected by *.TXT alone. Cut to 8 letters it would equal
    // LONG_NAME_7.TXT, whose count of 1 shows that long names are compared whole.
    for (const char* member : {"F7.TXT", "SUB\\F7.TXT", "F9999.TXT", "LONG_NAME_7.TXT", "LONG_NAME_77.TXT"})
        EXPECT_TRUE(matchMember(member)) << member;
    EXPECT_FALSE(matchMember("F7.DOC"));
    EXPECT_FALSE(wouldMatchMember("F10000.DOC"));
    const auto count = [](int i) { return CommandLine.PatternTable[i].matchCount; };
    EXPECT_EQ(count(7), 2);      // F7.TXT and SUB\F7.TXT
    EXPECT_EQ(count(9999), 1);
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(10000), 2);  // the second F7.TXT counts as the first
    EXPECT_EQ(count(10001), 5);  // *.TXT: every member but F7.DOC
    EXPECT_EQ(count(10002), 1);
    EXPECT_EQ(count(10003), 1);
}

TEST(MatchMember, EveryEntryThatSelectsCounts) {
    setPatterns({"*.C", "X.*", "Y.C", "X.C"});
    EXPECT_TRUE(matchMember("X.C"));
    EXPECT_TRUE(matchMember("SUB\\X.C"));
    EXPECT_FALSE(matchMember("Z.H"));
    // Matching does not stop at the first hit: X.C and SUB\X.C each fit *.C, X.* and X.C, so these
    // three reach 2. Y.C fits neither, and the refused Z.H adds nothing.
    const uint16_t expected[] = {2, 2, 0, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CommandLine.PatternTable[i].matchCount, expected[i]) << i;
}

}  // namespace
