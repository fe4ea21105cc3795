// The command word, and what the command table makes of the command line around it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/records.h"
#include "driver/arguments.h"
#include "driver/dispatch.h"
#include "tests/support/captured_handle.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* commandLetters = "EXTDLVAUMFPS";
constexpr const char* updatingLetters = "AUMFD";

bool isOneOf(char letter, const char* letters) { return std::strchr(letters, letter) != nullptr; }

// Every one-letter word in either case: a command letter is taken and used up, any other
// letter leaves the word to the arguments and the command is L.
TEST(CommandWord, EveryLetterInEitherCase) {
    for (char upper = 'A'; upper <= 'Z'; ++upper) {
        for (const char typed : {upper, static_cast<char>(upper + 32)}) {
            resetRecords();
            std::vector<std::string> words = {std::string(1, typed), "ARC"};
            takeCommandWord(words);
            const bool command = isOneOf(upper, commandLetters);
            EXPECT_EQ(CommandLine.commandLetter, command ? upper : 'L') << typed;
            EXPECT_EQ(CommandLine.updatingCommand, command && isOneOf(upper, updatingLetters)) << typed;
            EXPECT_EQ(words.size(), command ? 1u : 2u) << typed;
        }
    }
}

TEST(CommandWord, OtherFirstWordsStayAndListTheArchive) {
    for (const char* first : {"AB", "ea", "-r", "/x", "?", "1", ""}) {
        resetRecords();
        std::vector<std::string> words = {first, "ARC"};
        takeCommandWord(words);
        EXPECT_EQ(CommandLine.commandLetter, 'L') << first;
        EXPECT_FALSE(CommandLine.updatingCommand) << first;
        ASSERT_EQ(words.size(), 2u) << first;
    }
}

// With no file named, every command but D works on "*.*"; D must be told what to delete.
TEST(CommandWord, AllButDeleteDefaultToEveryFile) {
    for (const char* letter = commandLetters; *letter; ++letter) {
        resetRecords();
        std::vector<std::string> words = {std::string(1, *letter), "ARC"};
        takeCommandWord(words);
        takeArguments(words);
        finishCommandLine();
        EXPECT_EQ(CommandLine.patternCount, *letter == 'D' ? 0 : 1) << *letter;
        if (CommandLine.patternCount == 1) {
            EXPECT_EQ(CommandLine.PatternTable[0].directory, "") << *letter;
            EXPECT_STREQ(CommandLine.PatternTable[0].pattern, "???????????") << *letter;
        }
    }
}

// The whole command line, from the command word to the run over the archives.
void runCommandLine(std::vector<std::string> words) {
    resetRecords();
    takeCommandWord(words);
    takeArguments(words);
    finishCommandLine();
    runArchives();
}

class CommandRun : public testsupport::InTempDir {};

// A pattern that selects a member and one that selects nothing: every reading command reports
// the second and ends with exit code 1, but the listings, which show what there is.
TEST_F(CommandRun, ReadingCommandsButTheListingsReportUnmatchedPatterns) {
    testsupport::writeHostFile("A.TXT", "some text\n");
    runCommandLine({"a", "-n", "ARC", "A.TXT"});
    ASSERT_EQ(CommandLine.exitStatus, 0);
    for (const char* letter : {"e", "x", "t", "p", "s", "l", "v"}) {
        const bool listing = isOneOf(letter[0], "lv");
        testsupport::CapturedHandle out(1);
        testsupport::CapturedHandle err(2);
        runCommandLine({letter, "-m", "-c", "-n", "ARC", "A.TXT", "NONE.TXT"});
        out.bytes();
        EXPECT_EQ(CommandLine.exitStatus, listing ? 0 : 1) << letter;
        EXPECT_EQ(err.text().find("'NONE.TXT'") != std::string::npos, !listing) << letter;
    }
}

}  // namespace
