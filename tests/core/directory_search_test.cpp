// The DOS directory search over a real directory, and the report of unmatched patterns.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/names.h"
#include "core/pattern_table.h"
#include "core/records.h"
#include "platform/codepage.h"
#include "tests/support/captured_handle.h"
#include "tests/support/hex_text.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::hexBytes;
using testsupport::writeHostFile;

// Every name the search returns, blank-separated, in the order returned; with kept listings,
// through them.
std::string searchAll(const std::string& path, uint16_t mask, KeptListings* kept = nullptr) {
    // The conditional picks the constructor: with kept listings the search is built on them,
    // otherwise it stands alone. Both branches give a temporary, so the chosen object is built in
    // place.
    DirectorySearch search = kept ? DirectorySearch(*kept) : DirectorySearch();
    std::string names;
    // entry() is read after a successful findFirst or findNext and at no other time. With no match
    // the loop body never runs and the result stays empty, which is how the tables below write
    // "nothing found".
    for (bool found = search.findFirst(path, mask); found; found = search.findNext())
        names += (names.empty() ? "" : " ") + search.entry().name;
    return names;
}

// The names differ in case on purpose: in host byte order Dir.C would come before b.c, while the
// expected lists put B.C before DIR.C, so the order tested is that of the DOS names.
class DirectorySearchTest : public testsupport::InTempDir {
protected:
    void SetUp() override {
        // Has to come first, since the files below are made by relative name in the current
        // directory.
        InTempDir::SetUp();
        // The sizes matter later: B.C must report 2 bytes, and the 1 byte of A.C tells it from a
        // second file a.c of 5 bytes.
        writeHostFile("b.c", "bb");
        writeHostFile("A.C", "a");
        writeHostFile("readme", "x");
        writeHostFile("Ro.Txt", "x");
        ASSERT_EQ(::chmod("Ro.Txt", 0444), 0);
        writeHostFile(".hidden", "x");
        ASSERT_EQ(::mkdir("sub", 0755), 0);
        writeHostFile("sub/inner.c", "x");
        ASSERT_EQ(::mkdir("Dir.C", 0755), 0);
        // A FIFO is neither a regular file nor a directory. Its name fits *.C, so it would show up
        // in the results if the search went by name alone.
        ASSERT_EQ(::mkfifo("pipe.c", 0644), 0);
        // A four-letter extension: cut to the 8.3 form it is LONGNAME.TEX, and the rows on long
        // names turn on that difference.
        writeHostFile("longname.text", "x");
    }
};

TEST_F(DirectorySearchTest, WildcardsAndTheAttributeMask) {
    struct Row {
        const char* description;
        std::string path;
        uint16_t mask;
        std::string names;
    };
    // The mask adds kinds of entry to the plain files and takes none away: 0x02 adds hidden files,
    // 0x10 adds directories with . and .., and 0x17 is 0x07 and 0x10 together. "Only with" in a
    // description means that the mask bit is needed. A pattern that fits 8.3 is also compared with
    // the cut name, so LONGNAME.TEX finds LONGNAME.TEXT; a longer one is compared whole, so
    // *.TEXTS finds nothing.
    const Row rows[] = {
        {"*.* with mask 0: files, read-only ones too", "*.*", 0x00, "A.C B.C LONGNAME.TEXT README RO.TXT"},
        {"hidden files only with 0x02", "*.*", 0x02, ".HIDDEN A.C B.C LONGNAME.TEXT README RO.TXT"},
        {"directories only with 0x10", "*.*", 0x10, ". .. A.C B.C DIR.C LONGNAME.TEXT README RO.TXT SUB"},
        {"the mask 0x07 of switch a", "*.*", 0x07, ".HIDDEN A.C B.C LONGNAME.TEXT README RO.TXT"},
        {"the mask 0x17 of switches a and r", "*.*", 0x17,
         ". .. .HIDDEN A.C B.C DIR.C LONGNAME.TEXT README RO.TXT SUB"},
        {"* matches only names without an extension", "*", 0x00, "README"},
        {"* and a directory without an extension", "S*", 0x10, "SUB"},
        {"*.C leaves out the FIFO", "*.C", 0x00, "A.C B.C"},
        {"*.C and a directory named like a file", "*.C", 0x10, "A.C B.C DIR.C"},
        {"? matches one character", "?.C", 0x00, "A.C B.C"},
        {"a star after a letter", "R*.*", 0x00, "README RO.TXT"},
        {"a plain name found in another case", "A.C", 0x00, "A.C"},
        {"an exact name of a read-only file", "RO.TXT", 0x00, "RO.TXT"},
        {"matching is on the 8.3 forms", "LONGNAME.TEX", 0x00, "LONGNAME.TEXT"},
        {"a long extension is compared whole", "LONGNAME.TEXT", 0x00, "LONGNAME.TEXT"},
        {"a long extension is not cut", "*.TEXTS", 0x00, ""},
        {"a long name is not cut", "LONGNAMES.TEXT", 0x00, ""},
        {"a hidden file by name needs the mask", ".HIDDEN", 0x00, ""},
        {"a hidden file by name with the mask", ".HIDDEN", 0x02, ".HIDDEN"},
        {"a directory by name needs the mask", "SUB", 0x00, ""},
        {"a subdirectory", "SUB\\*.*", 0x00, "INNER.C"},
        {"a subdirectory after a drive", "C:SUB\\*.C", 0x00, "INNER.C"},
        {"nothing matches", "*.ZRV", 0x17, ""},
        {"a missing directory", "NONE\\*.*", 0x17, ""},
    };
    // Shared by all rows, whose masks differ. A listing filtered by the mask 0 of the first row
    // would lack .HIDDEN in the second, so what is kept must not depend on the mask or pattern of
    // an earlier search.
    KeptListings kept;
    for (const Row& row : rows) {
        EXPECT_EQ(searchAll(row.path, row.mask), row.names) << row.description;
        EXPECT_EQ(searchAll(row.path, row.mask, &kept), row.names) << row.description << ", kept";
    }
}

// Names that share their 8.3 form: a long pattern finds its own, an 8.3 one all of them, with
// and without kept listings.
TEST_F(DirectorySearchTest, ALongNameFindsOnlyItself) {
    // Cut to 8.3, the two .txt files both become REPORT_J.TXT and the two .doc files REPORT_J.DOC.
    for (const char* name : {"report_january.txt", "report_july.txt", "report_june.doc", "Report_January.Doc"})
        writeHostFile(name, "x");
    struct Row {
        std::string path, names;
    };
    const Row rows[] = {
        {"REPORT_JANUARY.TXT", "REPORT_JANUARY.TXT"},
        {"report_january.txt", "REPORT_JANUARY.TXT"},
        {"REPORT_JULY.TXT", "REPORT_JULY.TXT"},
        {"REPORT_JANUARY.*", "REPORT_JANUARY.DOC REPORT_JANUARY.TXT"},
        {"REPORT_J*.DOC", "REPORT_JANUARY.DOC REPORT_JUNE.DOC"},
        {"REPORT_J.TXT", "REPORT_JANUARY.TXT REPORT_JULY.TXT"},
        {"REPORT_*.TXT", "REPORT_JANUARY.TXT REPORT_JULY.TXT"},
        {"REPORT_JU??.*", "REPORT_JULY.TXT REPORT_JUNE.DOC"},
        {"REPORT_FEBRUARY.TXT", ""},
    };
    KeptListings kept;
    for (const Row& row : rows) {
        EXPECT_EQ(searchAll(row.path, 0x00), row.names) << row.path;
        EXPECT_EQ(searchAll(row.path, 0x00, &kept), row.names) << row.path << ", kept";
    }
}

TEST_F(DirectorySearchTest, EntriesCarryAttributesSizeAndIdentity) {
    DirectorySearch search;
    // 0x12 is 0x10 and 0x02, so that SUB and .HIDDEN both come up in the one pass.
    ASSERT_TRUE(search.findFirst("*.*", 0x12));
    int seen = 0;
    // findFirst already stands on an entry, so the body runs before the first findNext; a plain
    // while on findNext would skip that entry.
    do {
        const FoundEntry& entry = search.entry();
        if (entry.name == "B.C") {
            // 0x20 is the archive bit of an ordinary file. The read-only file adds 0x01 to it and
            // the hidden one 0x02; the directory has 0x10 without it.
            EXPECT_EQ(entry.attributes, 0x20);
            EXPECT_EQ(entry.size, 2u);
            ++seen;
        } else if (entry.name == "RO.TXT") {
            EXPECT_EQ(entry.attributes, 0x21);
            ++seen;
        } else if (entry.name == ".HIDDEN") {
            EXPECT_EQ(entry.attributes, 0x22);
            ++seen;
        } else if (entry.name == "SUB") {
            EXPECT_EQ(entry.attributes, 0x10);
            // The identity is compared with what stat says of the host's own name, sub, though the
            // search reports SUB.
            struct stat info {};
            ASSERT_EQ(::stat("sub", &info), 0);
            EXPECT_EQ(entry.inode, static_cast<uint64_t>(info.st_ino));
            EXPECT_EQ(entry.device, static_cast<uint64_t>(info.st_dev));
            ++seen;
        }
    } while (search.findNext());
    // The checks above sit behind name comparisons, so an entry that never came up would pass
    // unnoticed without this count.
    EXPECT_EQ(seen, 4);
    EXPECT_FALSE(search.findNext()) << "stays at the end";
}

TEST_F(DirectorySearchTest, ASecondHostNameForOneDosNameIsLeftOut) {
    // Both A.C and a.c read as A.C in DOS form. The size tells which was taken: 1 byte for A.C, 5
    // for this one.
    writeHostFile("a.c", "lower");
    EXPECT_EQ(searchAll("A.C", 0x00), "A.C");
    DirectorySearch search;
    ASSERT_TRUE(search.findFirst("A.C", 0x00));
    EXPECT_EQ(search.entry().size, 1u) << "the first host name in byte order, A.C, is the one found";
}

TEST_F(DirectorySearchTest, AFailedSearchForgetsTheLastOne) {
    DirectorySearch search;
    // Leaves B.C still to come, so a findNext after the failed search would return it if the old
    // results were kept.
    ASSERT_TRUE(search.findFirst("*.C", 0x00));
    EXPECT_FALSE(search.findFirst("*.ZRV", 0x00));
    EXPECT_FALSE(search.findNext());
}

// A directory that cannot be read is no missing one: the search, and the look at one entry in
// it, end the program with FatalError 25 naming it (13 for any other failure), never as
// "nothing found". Run as an ordinary user, since root reads every directory.
TEST_F(DirectorySearchTest, ADirectoryThatCannotBeReadIsAnError) {
    ASSERT_EQ(::mkdir("closed", 0755), 0);
    writeHostFile("closed/x.c", "x");
    ASSERT_EQ(::chmod("closed", 0), 0);
    // The user switched to below must be able to pass through the test's own directory, or the
    // refusal would come from there and not from closed.
    ASSERT_EQ(::chmod(".", 0755), 0);
    // Runs in the child process of a death test, so the test itself keeps its user. The group goes
    // first, because after setuid the process may no longer change it. Exit codes 1 (no switch)
    // and 0 (the look returned) both differ from the expected 2 and fail the test.
    const auto asUser = [](void (*look)()) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(1);
        look();
        std::_Exit(0);
    };
    // In this style the child is a fresh start of the test program that runs this test again up to
    // its EXPECT_EXIT, set-up included.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An explicit matcher compares the whole text. A plain string would be taken as a regular
    // expression, in which the backslashes and dots of the names have a meaning of their own.
    const auto denied = [](const std::string& name) {
        return ::testing::Matcher<const std::string&>(std::string("\n") + FatalError[errReadOnly] + " : '" + name + "'\n");
    };
    EXPECT_EXIT(asUser([] { DirectorySearch().findFirst("CLOSED\\*.*", 0); }), ::testing::ExitedWithCode(2),
                denied("CLOSED\\"));
    EXPECT_EXIT(asUser([] { lookUpEntry("CLOSED\\X.C"); }), ::testing::ExitedWithCode(2), denied("CLOSED\\X.C"));
    EXPECT_EXIT(asUser([] { getAttributes("CLOSED\\X.C"); }), ::testing::ExitedWithCode(2), denied("CLOSED\\X.C"));
    // Without its permissions back, closed could not be emptied and removed by an ordinary user.
    ASSERT_EQ(::chmod("closed", 0755), 0);
}

// The pattern table and the exit status are global, so they are reset on both sides of a test.
class ReportUnmatchedTest : public ::testing::Test {
protected:
    void SetUp() override { resetRecords(); }
    void TearDown() override { resetRecords(); }

    // Hides the global function of the same name, hence the :: in the call. The new pattern is the
    // last in the table, and its count is set by hand in place of a search.
    static void addPattern(const std::string& directory, const char* name, uint16_t matchCount) {
        ::addPattern(directory + name);
        CommandLine.PatternTable.back().matchCount = matchCount;
    }
};

TEST_F(ReportUnmatchedTest, NamesEachUnmatchedPatternInTableOrder) {
    addPattern("", "X.C", 2);
    addPattern("SUB\\", "*.TXT", 0);
    addPattern("", "Y.C", 1);
    addPattern("A:", "README", 0);
    addPattern("", "*", 0);
    testsupport::CapturedHandle captured(2);
    reportUnmatched();
    const std::string notice = "Не ищется файл "_cp866;
    EXPECT_EQ(hexBytes(captured.bytes()), hexBytes(notice + " : 'SUB\\????????.TXT'\n" + notice + " : 'A:README'\n" +
                                                  notice + " : '????????" "'\n"));
    EXPECT_EQ(CommandLine.exitStatus, 1);
}

TEST_F(ReportUnmatchedTest, SaysNothingWhenEveryPatternMatched) {
    addPattern("", "X.C", 1);
    addPattern("SUB\\", "*.*", 3);
    testsupport::CapturedHandle captured(2);
    reportUnmatched();
    EXPECT_EQ(captured.bytes(), "");
    EXPECT_EQ(CommandLine.exitStatus, 0);
}

TEST_F(ReportUnmatchedTest, NothingMatchedAtAllIsFatalError11) {
    addPattern("", "X.C", 0);
    addPattern("SUB\\", "*.*", 0);
    const std::string expected = std::string("\n") + "Файл не найд."_cp866 + "\n";
    // The exact match also shows that no notice for a single pattern comes before the fatal error.
    EXPECT_EXIT(reportUnmatched(), ::testing::ExitedWithCode(2), ::testing::Matcher<const std::string&>(expected));
}

}  // namespace
