// Under a UTF-8 locale the program's CP866 names and texts become UTF-8 on the host and back.
// The locale is fixed for the whole test program before the platform first looks at it.
#include <sys/stat.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/path.h"
#include "tests/support/hex_text.h"
#include "tests/support/host_files.h"
#include "tests/support/locale.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::hexBytes;
using testsupport::writeHostFile;

// The variable itself is never read. It exists so that fixLocale runs during static
// initialization, before main starts the tests.
[[maybe_unused]] const bool utf8Locale = testsupport::fixLocale("C.UTF-8");

class Utf8LocaleTest : public testsupport::InTempDir {
protected:
    void SetUp() override {
        if (!platform::hostIsUtf8()) GTEST_SKIP() << "the C.UTF-8 locale is not installed";
        InTempDir::SetUp();
    }
};

// "ФАЙЛ" in CP866: two lead-byte pairs.
const std::string fileCp866 = "\x94\x80\x89\x8B";
// The same four letters as fileCp866: four bytes there, eight here, so a name passed on
// unconverted cannot match.
const std::string fileUtf8 = "ФАЙЛ";

// ASCII passes unchanged in both directions, while each Cyrillic letter changes between one byte
// and two. The way back can fail and then gives no value, both for valid UTF-8 without a CP866
// character and for a byte that is not UTF-8.
TEST_F(Utf8LocaleTest, TextsAreConvertedAtTheEdges) {
    EXPECT_EQ(platform::toHostText("\x94\xA0\xA9\xAB OK"), "Файл OK");
    EXPECT_EQ(platform::fromHostText("Файл OK"), std::optional<std::string>("\x94\xA0\xA9\xAB OK"));
    EXPECT_FALSE(platform::fromHostText("日本").has_value());
    EXPECT_FALSE(platform::fromHostText("\xFF").has_value());
}

TEST_F(Utf8LocaleTest, HostPathsAreUtf8) {
    ASSERT_EQ(::mkdir("Каталог", 0755), 0);
    writeHostFile(fileUtf8 + ".txt", "x");
    struct Row {
        const char* description;
        std::string dosPath;
        std::string host;
    };
    // The first row keeps its case because nothing matches it, while .TXT finds the .txt file made
    // above. In the third, the backslash separates and becomes a slash. In the last, 0x8A is a
    // lead byte that takes the backslash as its second byte, so the host name is К\A, with no
    // directory.
    const Row rows[] = {
        {"a missing CP866 name", fileCp866 + ".NEW", fileUtf8 + ".NEW"},
        {"an existing name, its ASCII part in another case", fileCp866 + ".TXT", fileUtf8 + ".txt"},
        {"an existing directory, then a missing name", "\x8A\xA0\xE2\xA0\xAB\xAE\xA3\\X.C", "Каталог/X.C"},
        {"a backslash after a lead byte stays in the name", "\x8A\\A", "К\\A"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(hexBytes(platform::hostPath(row.dosPath)), hexBytes(row.host)) << row.description;
}

// The file is made by its CP866 name and looked for by its UTF-8 name with lstat, past the
// platform code. getAttributes then has to find it by the CP866 name again. 0x20 is the DOS
// archive bit.
TEST_F(Utf8LocaleTest, FilesAreMadeUnderTheirUtf8Names) {
    platform::Handle handle = platform::noHandle;
    ASSERT_EQ(platform::openFile(fileCp866 + ".NEW", platform::OpenMode::createWrite, handle), platform::Status::ok);
    platform::closeFile(handle);
    EXPECT_TRUE(testsupport::hostExists(fileUtf8 + ".NEW"));
    uint16_t attributes = 0;
    EXPECT_EQ(platform::getAttributes(fileCp866 + ".NEW", attributes), platform::Status::ok);
    EXPECT_EQ(attributes, 0x20);
}

TEST_F(Utf8LocaleTest, ListingGivesCp866NamesAndLeavesOutNamesWithoutAForm) {
    writeHostFile(fileUtf8 + ".txt", "x");
    writeHostFile("日本.txt", "x");
    writeHostFile("bad\xFF", "x");
    writeHostFile("a.c", "x");
    writeHostFile("A.C", "x");

    // Five files give two listed names besides the dot entries: a.c and A.C are one name to DOS,
    // and A.C is the one kept. The Cyrillic name keeps its lower-case extension.
    platform::DirListing listing;
    ASSERT_EQ(platform::listDirectory("", listing), platform::Status::ok);
    std::map<std::string, uint16_t> names;
    for (const platform::DirEntry& entry : listing.entries) names[entry.name] = entry.attributes;
    const std::map<std::string, uint16_t> expected = {
        {".", 0x10}, {"..", 0x10}, {"A.C", 0x20}, {fileCp866 + ".txt", 0x20},
    };
    EXPECT_EQ(names, expected);
    // Counted, not just collected, so a name reported twice would give 2 and fail.
    std::map<std::string, int> leftOut;
    for (const platform::LeftOutName& name : listing.leftOut) {
        ++leftOut[name.hostName];
        EXPECT_EQ(name.reason, name.hostName == "a.c" ? platform::LeftOutReason::sameDosName
                                                      : platform::LeftOutReason::noCp866Form)
            << name.hostName;
    }
    EXPECT_EQ(leftOut, (std::map<std::string, int>{{"a.c", 1}, {"bad\xFF", 1}, {"日本.txt", 1}}))
        << "left out by their host names";
}

}  // namespace
