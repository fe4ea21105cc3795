// DOS-form paths onto the host tree under the C locale (bytes pass unchanged), and quoting
// for the command interpreter.
#include "platform/path.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "tests/support/hex_text.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::hexBytes;
using testsupport::writeHostFile;

class HostPathTest : public testsupport::InTempDir {};

// The table below expects high bytes to come through unchanged, which holds for the C locale, so
// the locale is checked on its own first.
TEST_F(HostPathTest, RunsUnderTheCLocale) { ASSERT_FALSE(platform::hostIsUtf8()); }

TEST_F(HostPathTest, Table) {
    // Directories in hostFiles must come before the files inside them, because the names are made
    // in the order given.
    struct Row {
        const char* description;
        std::vector<std::string> hostFiles;  // made first; a trailing "/" makes a directory
        std::string dosPath;
        std::string host;
    };
    // In "\x8A\\\\Y" the bytes are 0x8A, 0x5C, 0x5C, 'Y': the first backslash completes the
    // character begun by 0x8A and the second separates, giving the directory "\x8A\\" and the name
    // y. Literals such as "\x8A" "a" are split because a hex escape would otherwise swallow the
    // following letter as another digit.
    const Row rows[] = {
        {"empty is the current directory", {}, "", ""},
        {"a drive alone is the current directory", {}, "C:", ""},
        {"a drive and a backslash is the root", {}, "C:\\", "/"},
        {"a drive before a relative name", {}, "C:A", "A"},
        {"a drive before a relative existing name", {"a.txt"}, "D:A.TXT", "a.txt"},
        {"backslash separators", {"sub/", "sub/x.c"}, "SUB\\X.C", "sub/x.c"},
        {"slash separators", {"sub/", "sub/x.c"}, "SUB/X.C", "sub/x.c"},
        {"both separators mixed", {"sub/", "sub/deep/", "sub/deep/f"}, "SUB\\DEEP/F", "sub/deep/f"},
        {"a doubled separator", {"sub/", "sub/x.c"}, "SUB\\\\X.C", "sub/x.c"},
        {"a trailing separator", {"sub/"}, "SUB\\", "sub/"},
        {"dot components stay", {"sub/", "a.txt"}, "SUB\\..\\A.TXT", "sub/../a.txt"},
        {"a backslash after a lead byte is no separator", {}, "\x8A\\X.C", "\x8A\\X.C"},
        {"a lead byte and backslash inside one existing name", {"\x8A\\x.c"}, "\x8A\\X.C", "\x8A\\x.c"},
        {"a separator after a lead-byte pair still separates", {"\x8A\\/", "\x8A\\/y"}, "\x8A\\\\Y", "\x8A\\/y"},
        {"a lead byte and colon is no drive", {}, "\x8A:X", "\x8A:X"},
        {"the exact spelling wins", {"Abc", "ABC", "abc"}, "abc", "abc"},
        {"the exact upper-case spelling wins", {"Abc", "ABC", "abc"}, "ABC", "ABC"},
        {"else the first match in byte order", {"abc", "Abc"}, "aBC", "Abc"},
        {"case-insensitive lookup in every directory", {"Dir/", "Dir/Sub/", "Dir/Sub/File.Txt"},
         "DIR\\SUB\\FILE.TXT", "Dir/Sub/File.Txt"},
        {"a missing name keeps its spelling", {}, "NEW\\Name.Txt", "NEW/Name.Txt"},
        {"a missing name below an existing directory", {"sub/"}, "SUB\\New.C", "sub/New.C"},
        {"an existing spelling below a missing directory is not looked for", {"x.c"}, "NONE\\X.C", "NONE/X.C"},
        {"the byte after a lead byte is not case-folded", {"\x8A" "a"}, "\x8A" "A", "\x8A" "A"},
        {"the byte after a lead byte matches as it is", {"\x8A" "ax"}, "\x8A" "aX", "\x8A" "ax"},
        {"high bytes pass unchanged under the C locale", {"\xA0\xE1.txt"}, "\xA0\xE1.TXT", "\xA0\xE1.txt"},
    };
    for (const Row& row : rows) {
        // Each row gets a directory of its own, so that files of one row cannot match names in
        // another.
        testsupport::TempDir dir;
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        for (const std::string& file : row.hostFiles) {
            if (file.back() == '/')
                ASSERT_EQ(::mkdir(file.c_str(), 0755), 0) << file;
            else
                writeHostFile(file, "x");
        }
        // Compared as hex, so a difference in bytes that do not print can be read in the failure
        // message.
        EXPECT_EQ(hexBytes(platform::hostPath(row.dosPath)), hexBytes(row.host)) << row.description;
        // Goes back before the row's directory is destroyed at the end of the loop body, so the
        // process does not stay in a removed directory.
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    }
}

TEST_F(HostPathTest, AbsolutePathsWithADrive) {
    // The host path begins with a slash, so after the replacement the text starts with "C:\" and
    // is absolute for DOS too.
    std::string dos = "C:" + dir_.path();
    for (char& c : dos)
        if (c == '/') c = '\\';
    writeHostFile("File.C", "x");
    EXPECT_EQ(platform::hostPath(dos + "\\FILE.C"), dir_.path() + "/File.C");
    // Where no component exists the drive is dropped and the spelling stays as given. The next
    // check shows that a leading backslash alone reaches the root as well.
    EXPECT_EQ(platform::hostPath("C:\\ZRV-NO-SUCH-DIR\\A"), "/ZRV-NO-SUCH-DIR/A");
    EXPECT_EQ(platform::hostPath("\\ZRV-NO-SUCH-DIR"), "/ZRV-NO-SUCH-DIR");
}

// What /bin/sh makes of a quoted word.
std::string throughShell(const std::string& word) {
    // The word is an argument and not the format, so percent signs and backslashes in it are
    // printed as they are. The fixed '%s' adds no newline that would spoil the comparison.
    const std::string command = "printf '%s' " + platform::shellQuote(word);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "<popen failed>";
    std::string out;
    // The variable is an int so that the byte 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(pipe)) != EOF;) out.push_back(static_cast<char>(c));
    ::pclose(pipe);
    return out;
}

// The drive prefix and the last component: a ":" or "\" behind a lead byte is the second byte
// of a character, and a lead byte at the end has no partner to take.
TEST(DosPathParts, DrivePrefixAndLastComponentStepOverTwoByteCharacters) {
    // Both numbers are byte offsets. In "C:\\A\\B.TXT" the last backslash is byte 4, so the last
    // component starts at 5. In "A\\\x8A\\" the final backslash belongs to the character begun at
    // byte 2, so the component starts there and not at the end.
    const struct {
        const char* description;
        std::string dosPath;
        std::size_t drive;
        std::size_t lastComponent;
    } rows[] = {
        {"empty", "", 0, 0},
        {"a drive and a path", "C:\\A\\B.TXT", 2, 5},
        {"a drive before a relative name", "C:NAME", 2, 2},
        {"a colon behind a lead byte", "\x8A:X", 0, 0},
        {"a backslash behind a lead byte", "\x8A\\B", 0, 0},
        {"a two-byte character ending in a backslash last", "A\\\x8A\\", 0, 2},
        {"a lone lead byte last", "A\\\xE0", 0, 2},
        {"a backslash after a two-byte character", "\xE0\x41\\B", 0, 3},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(platform::drivePrefixLength(row.dosPath), row.drive) << row.description;
        EXPECT_EQ(platform::lastComponentStart(row.dosPath), row.lastComponent) << row.description;
    }
}

TEST(ShellQuote, TheShellGetsBackTheExactWord) {
    // The words hold what a shell would otherwise act on: $HOME would expand, `false` would run
    // and leave nothing, and the star pattern could turn into file names. Single quotes stand at
    // the start, in the middle and alone, since they are the characters that would end a
    // single-quoted word.
    const std::string words[] = {
        "plain", "it's", "'", "''", "a'b'c", "two words", "$HOME", "`false`", "back\\slash",
        "semi;colon && more", "\"double\"", "", "-n", "star*?[x]", "\x8A\\name",
    };
    for (const std::string& word : words) EXPECT_EQ(throughShell(word), word) << word;
}

}  // namespace
