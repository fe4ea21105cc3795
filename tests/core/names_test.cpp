// The two-byte-aware name routines and the 11-character pattern form, as tables of cases.
#include "core/names.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/hex_text.h"

namespace {

using testsupport::hexBytes;

// Tests compare only the sign of an ordering result, so compareNames may return a difference of
// any size.
int sign(int value) { return (value > 0) - (value < 0); }

// Gives the 11-character form with its terminator as a twelfth character, so c_str() of the result
// can go straight to joinPattern or matchPattern. The path is taken by value because splitPattern
// cuts it down to its directory part.
std::string patternOf(std::string path) {
    char pattern[12];
    std::memset(pattern, '#', sizeof pattern);
    splitPattern(path, pattern);
    return std::string(pattern, 12);
}

// Lead bytes are 0x80 to 0x9F and 0xE0 to 0xFD. Each edge is tried from both sides: 0x7F and 0x80,
// 0x9F and 0xA0, 0xDF and 0xE0, 0xFD and 0xFE.
TEST(IsLeadByte, TheTwoRangesAndTheirEdges) {
    struct Row {
        unsigned char byte;
        bool lead;
    };
    const Row rows[] = {
        {0x00, false}, {0x41, false}, {0x5C, false}, {0x7F, false}, {0x80, true},  {0x8A, true},
        {0x9F, true},  {0xA0, false}, {0xAF, false}, {0xDF, false}, {0xE0, true},  {0xF0, true},
        {0xFD, true},  {0xFE, false}, {0xFF, false},
    };
    // The cast to int makes the message show the number; an unsigned char would be streamed as a
    // character.
    for (const Row& row : rows) EXPECT_EQ(isLeadByte(row.byte), row.lead) << "byte 0x" << std::hex << int(row.byte);
}

// A lead byte takes the next byte with it, whatever that byte is. In 0x80 0x81 "a" the 0x81 is
// used up as a second byte and starts no pair of its own, so the "a" is a letter again and becomes
// "A".
TEST(UpcaseName, OnlyAsciiLettersOutsideTwoByteCharacters) {
    struct Row {
        const char* description;
        std::string name, upcased;
    };
    // The literals are split after an escape because a hex escape takes in every hex digit that
    // follows: "\x80a" would be one escape, not the byte 0x80 and a letter.
    const Row rows[] = {
        {"ASCII letters", "abc.txt", "ABC.TXT"},
        {"already upper case, digits and signs", "A1_$~!.Z", "A1_$~!.Z"},
        {"a letter after a lead byte 0x80 stays", "\x80" "a", "\x80" "a"},
        {"a letter after a lead byte 0x9F stays", "\x9F" "z", "\x9F" "z"},
        {"a letter after a lead byte 0xE0 stays", "\xE0" "b", "\xE0" "b"},
        {"a letter after a lead byte 0xFD stays", "\xFD" "q", "\xFD" "q"},
        {"a letter after 0xA0, no lead byte, is upcased", "\xA0" "a", "\xA0" "A"},
        {"a letter after 0xFE, no lead byte, is upcased", "\xFE" "a", "\xFE" "A"},
        {"a letter after a whole pair is upcased", "\x80\x80" "a", "\x80\x80" "A"},
        {"a lead byte as the second byte of a pair", "\x80\x81" "a", "\x80\x81" "A"},
        {"Cyrillic lower case is not touched", "\xA0\xA1\xE0\xE1", "\xA0\xA1\xE0\xE1"},
        {"a lead byte at the end", "a\x80", "A\x80"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        std::string name = row.name;
        // The name is changed in place and the same object is returned, hence the comparison of
        // addresses and the copy of the const row.
        EXPECT_EQ(&upcaseName(name), &name) << row.description;
        EXPECT_EQ(hexBytes(name), hexBytes(row.upcased)) << row.description;
    }
}

// The decision is made once for the whole path: the lower-case letters in "ReadMe" keep "SUB" and
// "TXT" in upper case too. Second bytes have no say in it, so 0x80 "a.TXT" still counts as all
// upper case and its extension is lowered.
TEST(LowercaseDosName, OnlyANameWithoutLowerCaseLetters) {
    struct Row {
        const char* description;
        std::string name, lowered;
    };
    // In the Cyrillic row the bytes pair up as 0x84 0x8E and 0x8A with the dot, so the "TXT"
    // behind them stands outside any pair and is lowered.
    const Row rows[] = {
        {"a DOS name with its directory", "SUB\\README.TXT", "sub\\readme.txt"},
        {"one lower-case letter keeps the whole name", "SUB\\ReadMe.TXT", "SUB\\ReadMe.TXT"},
        {"digits and signs", "A1_$~!.Z", "a1_$~!.z"},
        {"Cyrillic letters stay, the ASCII ones are lowered", "\x84\x8E\x8A.TXT", "\x84\x8E\x8A.txt"},
        {"a letter after a lead byte stays", "\x80" "A.TXT", "\x80" "A.txt"},
        {"a lower-case letter after a lead byte is no letter of the name", "\x80" "a.TXT", "\x80" "a.txt"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        std::string name = row.name;
        EXPECT_EQ(&lowercaseDosName(name), &name) << row.description;
        EXPECT_EQ(hexBytes(name), hexBytes(row.lowered)) << row.description;
    }
}

// Positions are byte offsets, and noPosition stands for a miss in both directions. Whether a byte
// is a second byte depends on those before it: in 0x8A 0x5C 0x5C the first backslash belongs to
// the pair and only the one at offset 2 counts, for the first and the last match alike.
TEST(FindChar, FirstAndLastNeverLookAtASecondByte) {
    struct Row {
        const char* description;
        std::string text;
        char c;
        std::size_t first, last;
    };
    // The row with the embedded terminator gives its length, 3, because a string built from the
    // bare literal would already end after "A".
    const Row rows[] = {
        {"one backslash", "SUB\\X.C", '\\', 3, 3},
        {"two backslashes", "A\\B\\C", '\\', 1, 3},
        {"none", "X.C", '\\', noPosition, noPosition},
        {"empty", "", '\\', noPosition, noPosition},
        {"0x8A 0x5C holds no separator", "\x8A\\", '\\', noPosition, noPosition},
        {"a backslash after the pair is found", "\x8A\\\\", '\\', 2, 2},
        {"a backslash before the pair is found", "\\\x8A\\", '\\', 0, 0},
        {"a dot as the second byte is not found", ".\xE0.", '.', 0, 0},
        {"a dot after 0xA0, no lead byte, is found", "\xA0.", '.', 1, 1},
        {"colons", "A:B:C", ':', 1, 3},
        {"a lead byte at the end ends the text", "X\x8A", '\\', noPosition, noPosition},
        {"the search stops at an embedded terminator", std::string("A\0\\", 3), '\\', noPosition, noPosition},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(findChar(row.text, row.c), row.first) << row.description;
        EXPECT_EQ(findLastChar(row.text, row.c), row.last) << row.description;
    }
    // The result still counts from the start of the text, not from the position the search began
    // at.
    EXPECT_EQ(findChar("A\\B\\C", '\\', 2), 3u) << "a search from a later position";
}

// A lead byte sorts after any plain byte, even a greater one: 0x80 comes after 0xA0, where a plain
// byte comparison would put it first. Inside a pair the second bytes go by value alone, so 0x80
// 0x90 comes before 0x80 0xA0.
TEST(CompareNames, OrderIsTwoByteAware) {
    struct Row {
        const char* description;
        std::string a, b;
        int sign;
    };
    const Row rows[] = {
        {"A before B", "A", "B", -1},
        {"B after A", "B", "A", 1},
        {"equal", "X.C", "X.C", 0},
        {"both empty", "", "", 0},
        {"a prefix is shorter, so first", "ABC", "ABCD", -1},
        {"a longer name after its prefix", "ABCD", "ABC", 1},
        {"the empty name first", "", "A", -1},
        {"lead byte 0x80 after 0x41", "\x80", "\x41", 1},
        {"0x41 before lead byte 0x80", "\x41", "\x80", -1},
        {"a lead byte after a greater plain high byte", "\x80", "\xA0", 1},
        {"a plain high byte before a lead byte", "\xA0", "\x80", -1},
        {"two lead bytes by value", "\x81", "\x80", 1},
        {"two plain high bytes by value", "\xA1", "\xA0", 1},
        {"second bytes by value, lead or not", "\x80\x90", "\x80\xA0", -1},
        {"second bytes by value, the other way", "\x80\xA0", "\x80\x90", 1},
        {"after a pair, a lead byte is greater again", "\x80\x80\x80", "\x80\x80\xA0", 1},
        {"after a pair, the same names", "X\x80\x41", "X\x80\x41", 0},
    };
    for (const Row& row : rows) EXPECT_EQ(sign(compareNames(row.a, row.b)), row.sign) << row.description;
}

// Unlike the searches, this takes no account of pairs: the slash after 0x8A is replaced as well.
// The result then ends in 0x8A 0x5C, which findChar does not take for a separator.
TEST(ToBackslashes, EverySlashBecomesABackslash) {
    std::string path = "a/b\\c/\x8A/";
    toBackslashes(path);
    EXPECT_EQ(path, "a\\b\\c\\\x8A\\");
}

TEST(SplitPattern, ElevenCharactersAndTheDirectoryPart) {
    struct Row {
        const char* description;
        std::string path;
        std::string pattern;  // 11 characters
        std::string directory;
    };
    const Row rows[] = {
        {"* fills the name only", "*", "????????   ", ""},
        {"*.* is all wildcards", "*.*", "???????????", ""},
        {"*.C", "*.C", "????????C  ", ""},
        {"a name beyond eight characters is cut", "ABCDEFGHIJ.TXT", "ABCDEFGHTXT", ""},
        {"a second dot goes into the extension", "A.B.C", "A       B.C", ""},
        {"an extension beyond three characters is cut", "X.ABCD", "X       ABC", ""},
        {"no extension", "X", "X          ", ""},
        {"a trailing dot", "X.", "X          ", ""},
        {"only an extension", ".TXT", "        TXT", ""},
        {"a star after letters", "A*B.C", "A???????C  ", ""},
        {"a star in the extension", "X.C*", "X       C??", ""},
        {"question marks are copied", "?B.??", "?B      ?? ", ""},
        {"a backslash directory", "SUB\\X.C", "X       C  ", "SUB\\"},
        {"a drive", "A:X.C", "X       C  ", "A:"},
        {"a drive and a directory", "A:SUB\\X.C", "X       C  ", "A:SUB\\"},
        {"the last backslash counts", "A\\B\\C.D", "C       D  ", "A\\B\\"},
        {"a directory and no name", "SUB\\", "           ", "SUB\\"},
        {"0x8A 0x5C holds no separator", "\x8A\\X.C", "\x8A\\X     C  ", ""},
        {"empty", "", "           ", ""},
    };
    for (const Row& row : rows) {
        std::string path = row.path;
        char pattern[12];
        // No expected pattern holds a '#', so a position that splitPattern fails to write shows
        // up, the terminator at index 11 included.
        std::memset(pattern, '#', sizeof pattern);
        splitPattern(path, pattern);
        EXPECT_EQ(hexBytes(std::string(pattern, 11)), hexBytes(row.pattern)) << row.description;
        EXPECT_EQ(pattern[11], '\0') << row.description;
        EXPECT_EQ(hexBytes(path), hexBytes(row.directory)) << row.description;
    }
}

// Blanks are dropped wherever they stand, and the dot appears only when the extension has a
// character: "A B     " and "C D" become "AB.CD".
TEST(JoinPattern, BackToNameDotExtension) {
    struct Row {
        const char* description;
        std::string pattern;  // 11 characters
        std::string name;
    };
    const Row rows[] = {
        {"X.C", "X       C  ", "X.C"},
        {"no extension leaves no dot", "X          ", "X"},
        {"wildcards", "????????C  ", "????????.C"},
        {"all wildcards", "???????????", "????????.???"},
        {"all blanks give an empty name", "           ", ""},
        {"only an extension", "        TXT", ".TXT"},
        {"a dot inside the extension", "A       B.C", "A.B.C"},
        {"full eight and three", "ABCDEFGHTXT", "ABCDEFGH.TXT"},
        {"blanks inside are left out", "A B     C D", "AB.CD"},
    };
    for (const Row& row : rows) {
        char pattern[12];
        // std::string::copy writes no terminator, so it is set by hand. Each row needs its full 11
        // characters, or part of the buffer would stay unset.
        row.pattern.copy(pattern, 11);
        pattern[11] = '\0';
        EXPECT_EQ(joinPattern(pattern), row.name) << row.description;
    }
    // The round trip restores only names that fit eight and three; "ABCDEFGHIJ.TXT" would come
    // back as "ABCDEFGH.TXT".
    EXPECT_EQ(joinPattern(patternOf("X.C").c_str()), "X.C");
    EXPECT_EQ(joinPattern(patternOf("X").c_str()), "X");
}

// A backslash outranks a colon, and the colon counts only when there is no backslash. With
// neither, the path becomes empty and the result is 0.
TEST(CutToDirectory, KeepsTheDirectoryPartAndTellsWhereANameGoes) {
    struct Row {
        const char* description;
        std::string path, directory;
    };
    const Row rows[] = {
        {"a backslash", "SUB\\X.C", "SUB\\"},
        {"a drive", "A:X.C", "A:"},
        {"neither", "X.C", ""},
        {"a drive and a directory", "A:SUB\\X", "A:SUB\\"},
        {"the last backslash", "A\\B\\C", "A\\B\\"},
        {"already a directory", "A\\B\\", "A\\B\\"},
        {"the first colon without a backslash", "A:B:C", "A:"},
        {"0x8A 0x5C holds no separator", "\x8A\\X", ""},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        std::string path = row.path;
        // The returned length is the offset at which a file name can be appended, 4 for "SUB\X.C".
        EXPECT_EQ(cutToDirectory(path), row.directory.size()) << row.description;
        EXPECT_EQ(hexBytes(path), hexBytes(row.directory)) << row.description;
    }
}

// Both sides are compared in the 11-character form, where blanks count. "*" leaves the extension
// blank and so refuses "X.C", while the question marks of "*.*" also accept the blanks of
// "README". Case is not folded, and names that differ only beyond the eighth character match, as
// both are cut to "ABCDEFGHTXT".
TEST(MatchPattern, EveryPositionEqualOrAWildcard) {
    struct Row {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Row rows[] = {
        {"*", "README", true},      {"*", "X.C", false},         {"*.*", "X.C", true},
        {"*.*", "README", true},    {"*.*", ".TXT", true},       {"*.C", "X.C", true},
        {"*.C", "X.CC", false},     {"*.C", "X", false},         {"?.C", "X.C", true},
        {"?.C", "XY.C", false},     {"X.C", "X.C", true},        {"X.C", "X.D", false},
        {"A*.T?T", "ABC.TXT", true}, {"A*.T?T", "BBC.TXT", false}, {"X.C", "x.c", false},
        {"ABCDEFGH.TXT", "ABCDEFGHIJ.TXT", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(matchPattern(patternOf(row.pattern).c_str(), patternOf(row.name).c_str()), row.matches)
            << row.pattern << " against " << row.name;
}

}  // namespace
