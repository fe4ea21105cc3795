// File collection from disk: which files each pattern finds, how they are ordered and
// counted, and the collections that stop the command.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plan/collect.h"
#include "core/messages.h"
#include "core/names.h"
#include "core/pattern_table.h"
#include "core/records.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::writeHostFile;

// Values for flagR, flagX and flagA, in that order, so {2, 1} means r2 with x. In the searches
// below, r = 1 goes through every directory and r = 2 through the directories whose names match
// the pattern.
struct Switches {
    uint8_t r = 0, x = 0, a = 0;
};

// Fixture for searches of a real directory tree. The tests create files by relative path, set the
// global command line with setPatterns(), run collect(), then compare listed() and counts() with
// what they expect.
class Collect : public testsupport::InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        resetRecords();
    }

    // The collection of the patterns set, kept for the checks.
    void collect() { Collection = collectFiles(); }
    // Holds the result of the latest collect() call; listed() reads it, while counts() reads the
    // global pattern table instead.
    CollectionRecord Collection;

    // The command line's patterns, words as the argument loop leaves them (upper case).
    static void setPatterns(const std::vector<std::string>& words, Switches s = {}, const char* home = nullptr) {
        // Tables of cases call this once per row, so the reset has to clear the match counts,
        // switches and home directory of the row before.
        resetRecords();
        SwitchFlags.flagR = s.r;
        SwitchFlags.flagX = s.x;
        SwitchFlags.flagA = s.a;
        if (home) CommandLine.homeDirectory = home;
        CommandLine.patternCount = 0;
        for (const std::string& word : words) addPattern(word);
    }

    // The list as "stored=path" words, and the per-pattern counts.
    std::string listed() const {
        std::string text;
        for (const CollectedFile& file : Collection.files) {
            if (!text.empty()) text += ' ';
            const std::string stored(file.storedName()), path(file.fullPath());
            // One word when both names agree, such as README; otherwise both, such as
            // Z.C=SUB\DEEP\Z.C for a file stored by its bare name.
            text += stored == path ? stored : stored + "=" + path;
        }
        return text;
    }
    // One count per pattern, in the order given. A file that two patterns match is in both counts,
    // so their sum can exceed the number of files listed.
    static std::vector<int> counts() {
        std::vector<int> result;
        for (int i = 0; i < CommandLine.patternCount; ++i) result.push_back(CommandLine.PatternTable[i].matchCount);
        return result;
    }

    // The tree shared by the search cases. A.C exists in two directories, README and NOTE have no
    // extension, and .HID.C is hidden. DIR.C is a directory whose own name matches *.C: it must
    // not be collected as a file, but r2 has to search it.
    static void tree() {
        writeHostFile("A.C", "a");
        writeHostFile("B.C", "b");
        writeHostFile("X.C", "x");
        writeHostFile("README", "r");
        writeHostFile(".HID.C", "h");
        ASSERT_EQ(::mkdir("SUB", 0755), 0);
        writeHostFile("SUB/A.C", "sa");
        writeHostFile("SUB/NOTE", "n");
        ASSERT_EQ(::mkdir("SUB/DEEP", 0755), 0);
        writeHostFile("SUB/DEEP/Z.C", "z");
        ASSERT_EQ(::mkdir("DIR.C", 0755), 0);
        writeHostFile("DIR.C/IN.TXT", "i");
    }
};

// Checks the sort order on its three levels. The bare name decides first, so Z\B.C comes after
// A.C; then the length of the stored name, so XY\A.C comes after B\A.C; the letters of the stored
// name count last.
TEST(CompareCollected, BareNameThenStoredLengthThenStoredName) {
    // The last row's literals are split because \x80A would be read as one longer hex escape.
    // Compared as signed characters, 0x80 would sort before B, so that row needs an unsigned
    // comparison.
    struct Row {
        const char *bareA, *bareB, *storedA, *storedB;
        int sign;
    } rows[] = {
        {"A.C", "B.C", "A.C", "B.C", -1},
        {"B.C", "A.C", "Z\\B.C", "A.C", 1},
        {"A.C", "A.C", "A.C", "SUB\\A.C", -1},      // same bare name: the shorter stored name first
        {"A.C", "A.C", "XY\\A.C", "B\\A.C", 1},     // longer stored name after, whatever its letters
        {"A.C", "A.C", "AB\\A.C", "AC\\A.C", -1},   // equal lengths: by the stored names
        {"A.C", "A.C", "S\\A.C", "S\\A.C", 0},
        {"\x80" "A", "B", "\x80" "A", "B", 1},      // a lead byte sorts after any single byte
    };
    for (const Row& row : rows) {
        const int c = compareCollected(row.bareA, row.bareB, row.storedA, row.storedB);
        // The result is reduced to -1, 0 or 1, as the size of a nonzero value carries no meaning.
        EXPECT_EQ((c > 0) - (c < 0), row.sign) << row.storedA << " vs " << row.storedB;
    }
}

TEST_F(Collect, WhatEachSearchFindsAndInWhichOrder) {
    tree();
    // One search per row over the same tree: patterns, switches and home directory go in, the
    // sorted list and the count of each pattern come out. The lists are ordered by bare name,
    // which is why SUB\A.C stands between A.C and B.C.
    struct Row {
        const char* description;
        std::vector<std::string> words;
        Switches switches;
        const char* home;
        std::string list;
        std::vector<int> counts;
    } rows[] = {
        {"X.C and *.C: X.C once, counted by both", {"X.C", "*.C"}, {}, nullptr, "A.C B.C X.C", {1, 3}},
        {"no hidden files without switch a", {"*.*"}, {}, nullptr, "A.C B.C README X.C", {4}},
        {"hidden files with switch a", {"*.*"}, {0, 0, 1}, nullptr, ".HID.C A.C B.C README X.C", {5}},
        {"* takes only names without an extension", {"*"}, {}, nullptr, "README", {1}},
        {"r: every directory, names by the pattern, stored with paths",
         {"*.C"}, {1, 1}, nullptr, "A.C SUB\\A.C B.C X.C SUB\\DEEP\\Z.C", {5}},
        {"r with x-: bare names stored", {"Z.C"}, {1, 0}, nullptr, "Z.C=SUB\\DEEP\\Z.C", {1}},
        {"r and *: no extension, in every directory", {"*"}, {1, 1}, nullptr, "SUB\\NOTE README", {2}},
        {"r2: directories picked by the pattern, everything below them",
         {"*.C"}, {2, 1}, nullptr, "A.C B.C DIR.C\\IN.TXT X.C", {4}},
        {"a pattern directory", {"SUB\\*.*"}, {0, 1}, nullptr, "SUB\\A.C SUB\\NOTE", {2}},
        {"a home directory is not part of stored names", {"*.C"}, {0, 1}, "SUB\\", "A.C=SUB\\A.C", {1}},
        {"a drive: searched whatever the home, stored below the drive",
         {"A:SUB\\*.C"}, {0, 1}, "DIR.C\\", "SUB\\A.C=A:SUB\\A.C", {1}},
        {"a drive without x: bare names", {"A:SUB\\*.C"}, {}, "DIR.C\\", "A.C=A:SUB\\A.C", {1}},
        {"a pattern that finds nothing counts 0", {"*.C", "*.Q"}, {}, nullptr, "A.C B.C X.C", {3, 0}},
    };
    for (const Row& row : rows) {
        setPatterns(row.words, row.switches, row.home);
        collect();
        EXPECT_EQ(listed(), row.list) << row.description;
        EXPECT_EQ(counts(), row.counts) << row.description;
        // The total adds up the pattern counts, not the files kept: X.C with *.C gives 1 + 3 = 4,
        // though three files are listed.
        uint32_t total = 0;
        for (int c : row.counts) total += c;
        EXPECT_EQ(Collection.collectedTotal, total) << row.description;
    }
}

// The two ZORVA files match *.* and are counted, but stay out of the list, so a total of 3 goes
// with a list of one file. Code that uses the total must not take it for the length of the list.
TEST_F(Collect, TheUpdatesOwnFilesAreCountedButNeverCollected) {
    writeHostFile("ZORVA.)1(", "old archive");
    writeHostFile("ZORVA.)2(", "new archive");
    writeHostFile("KEEP.TXT", "k");
    setPatterns({"*.*"});
    collect();
    EXPECT_EQ(listed(), "KEEP.TXT");
    EXPECT_EQ(Collection.collectedTotal, 3u);
}

TEST_F(Collect, EachFileKeepsTheTimeAndSizeTheSearchFound) {
    writeHostFile("A.C", "abc");
    // Access and modification time get the same value, given in seconds since 1970.
    const struct timeval times[2] = {{700000000, 0}, {700000000, 0}};  // 1992
    ASSERT_EQ(::utimes("A.C", times), 0);
    setPatterns({"A.C"});
    collect();
    // ASSERT, because the checks below index the first file and must not run on an empty list.
    ASSERT_EQ(Collection.files.size(), 1u);
    // Converted by the platform's own function, so that no DOS date and time have to be written
    // out here.
    const platform::DosStamp expected = platform::dosStampOf(700000000);
    EXPECT_EQ(Collection.files[0].size, 3u);
    EXPECT_EQ(Collection.files[0].stamp.date, expected.date);
    EXPECT_EQ(Collection.files[0].stamp.time, expected.time);
}

// Symbolic links make two loops: TOP/UP leads back to the starting directory and TOP/SELF to TOP
// itself. Following either would find F.C again under a longer path, or never end.
TEST_F(Collect, ADescentNeverReentersADirectoryOnItsOwnPath) {
    ASSERT_EQ(::mkdir("TOP", 0755), 0);
    writeHostFile("TOP/F.C", "f");
    ASSERT_EQ(::symlink("..", "TOP/UP"), 0);  // TOP/UP is the starting directory again
    ASSERT_EQ(::symlink(".", "TOP/SELF"), 0);
    // With switch x the stored name includes the directories, so a second visit would show up as
    // another entry, such as TOP\SELF\F.C.
    setPatterns({"*.C"}, {1, 1});
    collect();
    EXPECT_EQ(listed(), "TOP\\F.C");
}

TEST_F(Collect, AStoredNameLongerThanAHeaderHoldsIsCollected) {
    const std::string longName(77, 'N');  // the update leaves it out when it opens the file
    writeHostFile(longName, "n");
    // The pattern has no extension and neither has the name; as with a plain *, names with an
    // extension would not match.
    setPatterns({"N*"});
    collect();
    EXPECT_EQ(listed(), longName);
}

using CollectDeathTest = Collect;

// Each row runs in a child process of its own: a host path is reported once per run.
TEST_F(CollectDeathTest, NamesDosCannotReachAreLeftOutWithOneNoticeEach) {
    // CASE.C and case.c have to be two separate files, so the test needs a file system that tells
    // upper from lower case. CASE.C is the one collected and case.c the one reported.
    writeHostFile("KEEP.C", "k");
    writeHostFile("CASE.C", "upper");
    writeHostFile("case.c", "lower");
    writeHostFile("a:b.c", "x");
    writeHostFile("back\\x.c", "x");
    // A colon in a directory's name matters just when directories are searched, so the rows
    // without switch r expect no notice for it.
    ASSERT_EQ(::mkdir("d:ir", 0755), 0);
    ASSERT_EQ(::mkdir(".git", 0755), 0);
    writeHostFile(".git/x:y.c", "x");
    // Found with switches r and a, and listed as .GIT\IN.C: the lower-case host name appears in
    // upper case.
    writeHostFile(".git/IN.C", "x");
    auto notice = [](const char* reason, const char* hostPath) { return reason + std::string(" : '") + hostPath + "'\n"; };
    const char* const separator = "Пропущено, в имени есть \\ или двоеточие"_cp866;
    const char* const clash = "Пропущено, имя отличается от другого только регистром"_cp866;
    // The whole error stream is compared, so the order counts too: the notices are expected sorted
    // by host name, not in the order the files were created above.
    const std::string rootNotices = notice(separator, "a:b.c") + notice(separator, "back\\x.c") + notice(clash, "case.c");
    struct Row {
        const char* description;
        std::vector<std::string> words;
        Switches switches;
        std::string notices;  // the error stream, then the list in brackets
    } rows[] = {
        {"nothing reported that the pattern leaves out", {"K*.C"}, {}, "[KEEP.C]"},
        {"once, though two patterns match", {"*.C", "*.*"}, {}, rootNotices + "[CASE.C KEEP.C]"},
        {"a name DOS cannot spell matches only by wildcards", {"B*.C"}, {}, notice(separator, "back\\x.c") + "[]"},
        {"a directory only when directories are searched", {"*.*"}, {1, 1},
         rootNotices + notice(separator, "d:ir") + "[CASE.C KEEP.C]"},
        {"a descent tells of every directory, of files only by the pattern", {"K*.C"}, {1, 1},
         notice(separator, "d:ir") + "[KEEP.C]"},
        {"a hidden directory is searched with switch a", {"*.*"}, {1, 1, 1},
         rootNotices + notice(separator, "d:ir") + notice(separator, ".git/x:y.c") + "[CASE.C .GIT\\IN.C KEEP.C]"},
    };
    for (const Row& row : rows) {
        setPatterns(row.words, row.switches);
        // The collection runs in a child process, and its result is lost to the parent. The child
        // therefore prints the list to the error stream after the notices, and passes the exit
        // status on as its exit code. The expected code follows from the text: 0 if it starts with
        // the bracketed list, 1 if a notice comes first.
        EXPECT_EXIT(
            {
                collect();
                std::fprintf(stderr, "[%s]", listed().c_str());
                std::exit(CommandLine.exitStatus);
            },
            testing::ExitedWithCode(row.notices.front() == '[' ? 0 : 1), testing::StrEq(row.notices))
            << row.description;
    }
}

// Stored with their directories, names never lead above the directory they are extracted
// into: the path up to its last ".." is left out of them, with one notice for each such path
// that does not change the exit code.
TEST_F(CollectDeathTest, StoredNamesLeaveOutTheirPathUpToTheLastDotDot) {
    // Parents come before their subdirectories, or mkdir would fail. ..W is an ordinary name that
    // merely starts with two dots.
    for (const char* directory : {"W", "W/D", "SUB", "SUB/IN", "..W"}) ASSERT_EQ(::mkdir(directory, 0755), 0);
    writeHostFile("W/F.C", "f");
    writeHostFile("W/D/E.C", "e");
    writeHostFile("SUB/IN/I.C", "i");
    writeHostFile("..W/G.C", "g");
    // The removed part is reported in host form, so ..\W\*.C gives '../' with a forward slash.
    auto notice = [](const char* prefix) {
        return "Убрано из начала имен в архиве : '"_cp866 + std::string(prefix) + "'\n";
    };
    struct Row {
        const char* description;
        std::vector<std::string> words;
        Switches switches;
        const char* home;
        std::string notices;  // the error stream, then the list in brackets
    } rows[] = {
        {"above the home directory, and below there in a descent", {"..\\W\\*.C"}, {1, 1}, "SUB\\",
         notice("../") + "[W\\D\\E.C=SUB\\..\\W\\D\\E.C W\\F.C=SUB\\..\\W\\F.C]"},
        {"two levels up", {"..\\..\\W\\*.C"}, {0, 1}, "SUB\\IN\\",
         notice("../../") + "[W\\F.C=SUB\\IN\\..\\..\\W\\F.C]"},
        {"a directory before the \"..\" goes too", {"W\\..\\SUB\\IN\\*.C"}, {0, 1}, nullptr,
         notice("W/../") + "[SUB\\IN\\I.C=W\\..\\SUB\\IN\\I.C]"},
        {"without switch x, bare names", {"..\\W\\*.C"}, {}, "SUB\\", "[F.C=SUB\\..\\W\\F.C]"},
        {"a name that only begins with dots stays", {"..W\\*.C"}, {0, 1}, nullptr, "[..W\\G.C]"},
    };
    for (const Row& row : rows) {
        setPatterns(row.words, row.switches, row.home);
        // The expected code is 0 in every row, with or without a notice, unlike the names left out
        // in the test above, which make it 1.
        EXPECT_EXIT(
            {
                collect();
                std::fprintf(stderr, "[%s]", listed().c_str());
                std::exit(CommandLine.exitStatus);
            },
            testing::ExitedWithCode(0), testing::StrEq(row.notices))
            << row.description;
    }
}

// ONE\X.C and TWO\X.C are both found by switch r, and without switch x both would be stored as
// X.C. Such a clash has to end the command rather than drop one of the files.
TEST_F(CollectDeathTest, CollectionsThatStopTheCommand) {
    ASSERT_EQ(::mkdir("ONE", 0755), 0);
    ASSERT_EQ(::mkdir("TWO", 0755), 0);
    writeHostFile("ONE/X.C", "1");
    writeHostFile("TWO/X.C", "2");
    struct Row {
        const char* description;
        std::vector<std::string> words;
        Switches switches;
        std::string message;
    } rows[] = {
        {"two files for one stored name", {"X.C"}, {1, 0}, std::string(FatalError[errSameNameOtherPath]) + " : 'X.C'"},
    };
    for (const Row& row : rows) {
        setPatterns(row.words, row.switches);
        // No exit call follows collect() here: it must end the process itself with code 2, and
        // simply returning fails the test. The newlines around the message require it to stand on
        // a line of its own, whatever else is printed.
        EXPECT_EXIT(collect(), testing::ExitedWithCode(2), testing::HasSubstr("\n" + row.message + "\n"))
            << row.description;
    }
}

}  // namespace
