// The names the stubs can extract as stored, and the ones that DOS would cut or refuse.
#include <gtest/gtest.h>

#include <string>

#include "sfx/dos_names.h"

namespace {

TEST(SfxDosNames, EightDotThreeOnly) {
    const struct {
        const char* name;
        bool dos;
    } rows[] = {
        {"A", true},
        {"ABCDEFGH.TXT", true},
        {"ABCDEFGH", true},
        {"A.B", true},
        {"AUTO-ZRV.BAT", true},
        {"\x9F\x80.TXT", true},  // Cyrillic letters are name characters
        {"ABCDEFGHI", false},    // DOS would cut the name to eight
        {"ADDUSER.CONF", false}, // and the extension to three
        {"ADDUSER.LOCAL.CONF", false},
        {"", false},
        {".TXT", false},
        {"A.", false},
        {"A B.TXT", false},
        {"A/B.TXT", false},
        {"C:F.TXT", false},
        {"A\\B", false},
        {"A*.TXT", false},
        {"A?", false},
        {"A+B", false},
        {"A\tB", false},
        {"CON", false},  // devices, whatever the extension or case
        {"nul.txt", false},
        {"LPT1.DOC", false},
        {"CONFIG.SYS", true},
        {"COM5", true},
    };
    for (const auto& row : rows) EXPECT_EQ(isDosName(row.name), row.dos) << row.name;
}

TEST(SfxDosNames, SmallStubTakesBareNamesAndTheScreenText) {
    EXPECT_TRUE(smallStubCanCreate("README.TXT"));
    EXPECT_TRUE(smallStubCanCreate("!"));
    EXPECT_FALSE(smallStubCanCreate("SUB\\README.TXT"));
    EXPECT_FALSE(smallStubCanCreate("README.HTML"));
}

TEST(SfxDosNames, LargeStubNeedsEveryDirectoryToBeADosName) {
    const struct {
        const char* name;
        bool creates;
    } rows[] = {
        {"DOC\\ADDUSER\\EXAMPLES\\ADDUSER.CON", true},
        {"SUB/F.TXT", true},
        {"\\TOP\\F.TXT", true},      // the stub drops leading separators
        {"C:\\\\ROOTED.TXT", true},  // and drive prefixes
        {"A:B.TXT", true},
        {"..\\EVIL.TXT", true},      // the stub refuses these itself
        {"SUB\\..", true},
        {".\\F.TXT", true},
        {"!", true},
        {"\x80\x80\\D\\A.TXT", true},
        {"DOC\\BASE-PASSWD\\USERS.TXT", false},  // an eleven-character directory
        {"DOC\\ADDUSER\\EXAMPLES\\ADDUSER.CONF", false},
        {"SUB\\", false},
        {"SUB\\\\F.TXT", false},
        {"", false},
        {"\\", false},
        {"SUB\\A:B.TXT", false},
        {"AUX\\F.TXT", false},
        {"\x80\\\x80\\A.TXT", false},  // the stub sees one part, DOS three
    };
    for (const auto& row : rows) EXPECT_EQ(largeStubCanCreate(row.name), row.creates) << row.name;
}

}  // namespace
