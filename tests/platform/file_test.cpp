// Files by handle: open modes, the read-only rule, rename, end of file, time words,
// attributes and free space.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Handle;
using platform::OpenMode;
using platform::Status;
using testsupport::hostExists;
using testsupport::hostMode;
using testsupport::readHostFile;
using testsupport::Umask;
using testsupport::writeHostFile;

// Closes the handle whatever the write gave, and counts a short write as a failure too. The handle
// comes by value, so the caller's variable keeps its old number after the close and needs a new
// open before further use.
std::string writeAndClose(Handle handle, const std::string& bytes) {
    std::size_t written = 0;
    const Status status = platform::writeFile(handle, bytes.data(), bytes.size(), written);
    platform::closeFile(handle);
    return status == Status::ok && written == bytes.size() ? "ok" : "failed";
}

class FileTest : public testsupport::InTempDir {};

TEST_F(FileTest, CreateWriteMakesOrEmptiesAFileWithTheUmaskApplied) {
    // With the umask fixed at 022, a requested mode of 0666 comes out as 0666 & ~022 = 0644,
    // whatever umask the test run was started with.
    Umask mask(022);
    Handle handle = platform::noHandle;
    ASSERT_EQ(platform::openFile("NEW.TXT", OpenMode::createWrite, handle), Status::ok);
    EXPECT_EQ(writeAndClose(handle, "fresh"), "ok");
    EXPECT_EQ(readHostFile("NEW.TXT"), "fresh");
    EXPECT_EQ(hostMode("NEW.TXT"), 0644u);

    // The host name is lower-case, the opened name upper-case. A lookup by exact spelling would
    // make a second file OLD.TXT and leave old.txt with its contents, which the last check would
    // show.
    writeHostFile("old.txt", "old contents");
    ASSERT_EQ(platform::openFile("OLD.TXT", OpenMode::createReadWrite, handle), Status::ok);
    platform::closeFile(handle);
    EXPECT_EQ(readHostFile("old.txt"), "") << "an existing file is emptied, found case-insensitively";
}

TEST_F(FileTest, OpenReportsMissingFilesAndRefusesDirectories) {
    Handle handle = platform::noHandle;
    EXPECT_EQ(platform::openFile("MISSING.TXT", OpenMode::read, handle), Status::notFound);
    EXPECT_EQ(handle, platform::noHandle);
    EXPECT_EQ(platform::openFile("MISSING.TXT", OpenMode::readWrite, handle), Status::notFound);
    EXPECT_EQ(platform::openFile("NODIR\\X.TXT", OpenMode::createWrite, handle), Status::notFound);
    // The host's own open accepts a directory for reading, so this refusal takes a check of what
    // kind of thing the name leads to.
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    EXPECT_EQ(platform::openFile("SUB", OpenMode::read, handle), Status::accessDenied);
    EXPECT_EQ(handle, platform::noHandle);
}

TEST_F(FileTest, CreateExclusiveMakesAPrivateFile) {
    // A umask of 0 takes no bits away, so the 0600 seen below must come from the mode
    // createExclusive itself asks for.
    Umask mask(0);
    Handle handle = platform::noHandle;
    ASSERT_EQ(platform::openFile("ZORVA.)2(", OpenMode::createExclusive, handle), Status::ok);
    EXPECT_EQ(writeAndClose(handle, "new"), "ok");
    EXPECT_EQ(hostMode("ZORVA.)2("), 0600u) << "private whatever the umask";
}

TEST_F(FileTest, CreateExclusiveRefusesEveryExistingName) {
    struct Row {
        const char* description;
        void (*setUp)();
        const char* keptFile;  // must still hold "keep" afterwards
    };
    const Row rows[] = {
        {"an existing file", [] { writeHostFile("taken", "keep"); }, "taken"},
        {"an existing file spelled in another case", [] { writeHostFile("Taken", "keep"); }, "Taken"},
        {"a symbolic link to a file",
         [] {
             writeHostFile("target", "keep");
             ASSERT_EQ(::symlink("target", "taken"), 0);
         },
         "target"},
        {"a read-only file",
         [] {
             writeHostFile("taken", "keep");
             ASSERT_EQ(::chmod("taken", 0444), 0);
         },
         "taken"},
    };
    for (const Row& row : rows) {
        // Every row gets its own directory: a "taken" left by one row would match TAKEN in the
        // next and hide what that row is about.
        testsupport::TempDir dir;
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        row.setUp();
        Handle handle = platform::noHandle;
        EXPECT_NE(platform::openFile("TAKEN", OpenMode::createExclusive, handle), Status::ok) << row.description;
        EXPECT_EQ(handle, platform::noHandle) << row.description;
        EXPECT_EQ(readHostFile(row.keptFile), "keep") << row.description;
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    }
}

TEST_F(FileTest, CreateExclusiveDoesNotFollowADanglingLink) {
    // The target does not exist, so a check that follows the link would call the name free, and an
    // open that follows it would create made-through-link. The link's own name is what counts as
    // taken.
    ASSERT_EQ(::symlink("made-through-link", "TAKEN"), 0);
    Handle handle = platform::noHandle;
    EXPECT_EQ(platform::openFile("TAKEN", OpenMode::createExclusive, handle), Status::exists);
    EXPECT_FALSE(hostExists("made-through-link"));
}

TEST_F(FileTest, ReplaceFilePutsAFileInPlaceUnlessTheTargetIsProtected) {
    struct Row {
        const char* description;
        void (*makeTarget)();  // the target "target" before the replace, if any
        Status status;
        const char* targetAfter;  // its contents afterwards; nullptr for a directory
        // A row that leaves this out gets "target". The first row needs its own value: with
        // nothing there to match, the file takes the spelling TARGET from the call, while a
        // replaced target keeps the spelling it had.
        const char* targetHostName = "target";
    };
    const Row rows[] = {
        {"no target yet: the name is spelled as given", [] {}, Status::ok, "new", "TARGET"},
        {"an ordinary target is replaced", [] { writeHostFile("target", "old"); }, Status::ok, "new"},
        {"a read-only target is refused",
         [] {
             writeHostFile("target", "old");
             ASSERT_EQ(::chmod("target", 0444), 0);
         },
         Status::accessDenied, "old"},
        {"a directory target is refused", [] { ASSERT_EQ(::mkdir("target", 0755), 0); }, Status::accessDenied,
         nullptr},
    };
    for (const Row& row : rows) {
        testsupport::TempDir dir;
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        writeHostFile("new.tmp", "new");
        row.makeTarget();
        EXPECT_EQ(platform::replaceFile("NEW.TMP", "TARGET"), row.status) << row.description;
        if (row.targetAfter) {
            EXPECT_EQ(readHostFile(row.targetHostName), row.targetAfter) << row.description;
        }
        EXPECT_EQ(hostExists("new.tmp"), row.status != Status::ok) << row.description;
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    }
}

// Owner write bit clear: DOS's read-only attribute, which holds for every user (root too).
TEST_F(FileTest, ReadOnlyFileCannotBeWrittenOrDeletedEvenByRoot) {
    struct Row {
        const char* description;
        mode_t mode;
    };
    // Mode 0466 has write bits for group and others but lacks the owner's 0200. A rule that
    // accepted just any write bit would call this file writable; the owner's bit alone has to
    // decide.
    const Row files[] = {
        {"mode 0444", 0444},
        {"mode 0466: others may write, the owner may not", 0466},
    };
    const OpenMode writingModes[] = {OpenMode::readWrite, OpenMode::createWrite, OpenMode::createReadWrite};
    for (const Row& row : files) {
        writeHostFile("ro.txt", "precious");
        ASSERT_EQ(::chmod("ro.txt", row.mode), 0);
        for (const OpenMode mode : writingModes) {
            Handle handle = platform::noHandle;
            EXPECT_EQ(platform::openFile("RO.TXT", mode, handle), Status::accessDenied)
                << row.description << ", open mode " << static_cast<int>(mode) << (geteuid() == 0 ? " as root" : "");
            EXPECT_EQ(handle, platform::noHandle) << row.description;
        }
        // Two of the three modes empty a file as they open it, so the refusal has to come before
        // the emptying.
        EXPECT_EQ(readHostFile("ro.txt"), "precious") << row.description << ": nothing emptied";
        // The host lets a file be unlinked when its directory is writable, whatever the file's own
        // mode, so deleteFile itself has to keep the read-only rule.
        EXPECT_EQ(platform::deleteFile("RO.TXT"), Status::accessDenied) << row.description;
        EXPECT_TRUE(hostExists("ro.txt")) << row.description;

        Handle handle = platform::noHandle;
        EXPECT_EQ(platform::openFile("RO.TXT", OpenMode::read, handle), Status::ok) << row.description;
        platform::closeFile(handle);
        // 0644 sets the owner's write bit again and the same delete now succeeds, so that bit
        // alone stood in the way. The delete also clears the name for the next row, which writes
        // ro.txt anew.
        ASSERT_EQ(::chmod("ro.txt", 0644), 0);
        EXPECT_EQ(platform::deleteFile("RO.TXT"), Status::ok) << row.description;
        EXPECT_FALSE(hostExists("ro.txt")) << row.description;
    }
}

TEST_F(FileTest, DeleteReportsAMissingFile) { EXPECT_EQ(platform::deleteFile("GONE.TXT"), Status::notFound); }

TEST_F(FileTest, RenameNeverReplaces) {
    writeHostFile("a.txt", "A");
    writeHostFile("b.txt", "B");
    // The host's plain rename replaces an existing target without asking, so renameFile has to
    // refuse by itself and leave both files with their contents.
    EXPECT_EQ(platform::renameFile("A.TXT", "B.TXT"), Status::exists);
    EXPECT_EQ(readHostFile("a.txt"), "A");
    EXPECT_EQ(readHostFile("b.txt"), "B");

    // No host file is spelled c.TXT, so a check by exact spelling would let the rename through and
    // leave two files, C.txt and c.TXT, under one DOS name.
    writeHostFile("C.txt", "C");
    EXPECT_EQ(platform::renameFile("A.TXT", "c.TXT"), Status::exists) << "the target is found case-insensitively";
    EXPECT_EQ(readHostFile("C.txt"), "C");

    EXPECT_EQ(platform::renameFile("A.TXT", "NEW.TXT"), Status::ok);
    EXPECT_FALSE(hostExists("a.txt"));
    EXPECT_EQ(readHostFile("NEW.TXT"), "A");

    EXPECT_EQ(platform::renameFile("MISSING", "OTHER"), Status::notFound);
    EXPECT_FALSE(hostExists("OTHER"));
}

TEST_F(FileTest, TruncateAtPositionCutsWhereTheHandleStands) {
    Handle handle = platform::noHandle;
    ASSERT_EQ(platform::openFile("T.BIN", OpenMode::createReadWrite, handle), Status::ok);
    std::size_t written = 0;
    ASSERT_EQ(platform::writeFile(handle, "0123456789", 10, written), Status::ok);
    // With the handle at 4, bytes 0 to 3 stay and the six from "4" on are cut. The seeks by 0
    // further down move nothing from SEEK_CUR and give the length from SEEK_END.
    ASSERT_EQ(platform::seekFile(handle, 4, SEEK_SET), 4);
    EXPECT_EQ(platform::truncateAtPosition(handle), Status::ok);
    EXPECT_EQ(platform::seekFile(handle, 0, SEEK_CUR), 4) << "the position stays";
    EXPECT_EQ(platform::seekFile(handle, 0, SEEK_END), 4);
    platform::closeFile(handle);
    EXPECT_EQ(readHostFile("T.BIN"), "0123");
}

TEST_F(FileTest, RegularFileLengthLeavesThePositionAndRefusesAPipe) {
    writeHostFile("L.BIN", "0123456789");
    Handle handle = platform::noHandle;
    ASSERT_EQ(platform::openFile("L.BIN", OpenMode::read, handle), Status::ok);
    ASSERT_EQ(platform::seekFile(handle, 3, SEEK_SET), 3);
    int64_t length = -1;
    EXPECT_EQ(platform::regularFileLength(handle, length), Status::ok);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(platform::seekFile(handle, 0, SEEK_CUR), 3) << "the position stays";
    platform::closeFile(handle);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The pipe's plain descriptor serves as the handle. With three bytes waiting in it, the
    // refusal must go by the kind of file, and length must keep the -1 set before the call.
    ASSERT_EQ(::write(ends[1], "abc", 3), 3);
    length = -1;
    EXPECT_EQ(platform::regularFileLength(ends[0], length), Status::notFound) << "bytes waiting in a pipe are no length";
    EXPECT_EQ(length, -1);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(FileTest, ReadAndWriteReportCountsAndTheEndOfTheFile) {
    writeHostFile("r.bin", "abc");
    Handle handle = platform::noHandle;
    ASSERT_EQ(platform::openFile("R.BIN", OpenMode::read, handle), Status::ok);
    char buffer[8] = {};
    EXPECT_EQ(platform::readFile(handle, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(platform::readFile(handle, buffer, sizeof buffer), 0);
    // Starts at 99, so the 0 checked below must have been stored by the failing writeFile.
    std::size_t written = 99;
    EXPECT_NE(platform::writeFile(handle, "x", 1, written), Status::ok) << "opened for reading only";
    EXPECT_EQ(written, 0u);
    platform::closeFile(handle);
}

// Gives the expected times through timegm, which takes the fields as UTC whatever TZ says. struct
// tm counts years from 1900 and months from 0, so June 1995 goes in as 95 and 5.
time_t utc(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return ::timegm(&t);
}

// The years since 1980 sit in bits 9 to 15, the month in bits 5 to 8 and the day in bits 0 to 4.
// For 1995-06-15 that is 15 * 512 + 6 * 32 + 15 = 7887. Seven bits hold 0 to 127, so the years run
// from 1980 to 2107.
constexpr uint16_t dosDate(int year, int month, int day) { return ((year - 1980) << 9) | (month << 5) | day; }
// The hour sits above bit 10, the minute in bits 5 to 10 and half the seconds below. For 13:45:30
// that is 13 * 2048 + 45 * 32 + 15 = 28079, and 13:45:31 gives the same word.
constexpr uint16_t dosTime(int hour, int minute, int second) { return (hour << 11) | (minute << 5) | (second / 2); }

// The tests run in UTC (C_LOCALE), so local time words are the UTC ones.
TEST_F(FileTest, FileStampGivesDosWordsOfTheModificationTime) {
    struct Row {
        const char* description;
        time_t mtime;
        uint16_t date, time;
    };
    // The earliest date word is 33, for month 1 and day 1, since a word of 0 would mean month 0
    // and day 0. At the other end 2110 - 1980 = 130 does not fit seven bits: cut to 16 bits, the
    // word would read as a date in 1982, hence the clamp.
    const Row rows[] = {
        {"an ordinary time", utc(1995, 6, 15, 13, 45, 30), dosDate(1995, 6, 15), dosTime(13, 45, 30)},
        {"odd seconds round down to even", utc(2001, 2, 3, 4, 5, 7), dosDate(2001, 2, 3), dosTime(4, 5, 6)},
        {"the first DOS second", utc(1980, 1, 1, 0, 0, 0), (0 << 9) | (1 << 5) | 1, 0},
        {"before 1980 clamps to 1980-01-01 00:00:00", utc(1979, 12, 31, 23, 59, 59), (0 << 9) | (1 << 5) | 1, 0},
        {"the Unix epoch clamps as well", 0, (0 << 9) | (1 << 5) | 1, 0},
        {"the last DOS second", utc(2107, 12, 31, 23, 59, 59), dosDate(2107, 12, 31), dosTime(23, 59, 58)},
        {"after 2107 clamps to 2107-12-31 23:59:58", utc(2110, 5, 1, 12, 0, 0), dosDate(2107, 12, 31),
         dosTime(23, 59, 58)},
    };
    writeHostFile("s.txt", "x");
    for (const Row& row : rows) {
        const struct timespec times[2] = {{row.mtime, 0}, {row.mtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, "s.txt", times, 0), 0);
        Handle handle = platform::noHandle;
        ASSERT_EQ(platform::openFile("S.TXT", OpenMode::read, handle), Status::ok);
        platform::DosStamp stamp;
        EXPECT_EQ(platform::getFileStamp(handle, stamp), Status::ok);
        platform::closeFile(handle);
        EXPECT_EQ(stamp.date, row.date) << row.description;
        EXPECT_EQ(stamp.time, row.time) << row.description;
    }
}

TEST_F(FileTest, SetFileStampSetsTheModificationTimeFromDosWords) {
    Handle handle = platform::noHandle;
    ASSERT_EQ(platform::openFile("S.TXT", OpenMode::createWrite, handle), Status::ok);
    // DosStamp takes the time word first and the date word second. Both are 16-bit numbers, so a
    // swap would still compile.
    const platform::DosStamp stamp{dosTime(13, 45, 30), dosDate(1995, 6, 15)};
    EXPECT_EQ(platform::setFileStamp(handle, stamp), Status::ok);
    platform::DosStamp back;
    EXPECT_EQ(platform::getFileStamp(handle, back), Status::ok);
    platform::closeFile(handle);
    EXPECT_EQ(back.date, stamp.date);
    EXPECT_EQ(back.time, stamp.time);
    struct stat info {};
    // Reading the stamp back could hide an error shared by setting and getting, so the host's own
    // st_mtime is compared as well. The 30 seconds are even and survive the halving.
    ASSERT_EQ(::stat("S.TXT", &info), 0);
    EXPECT_EQ(info.st_mtime, utc(1995, 6, 15, 13, 45, 30));
}

// The local time of DOS words is what mktime makes of them, in zones with changes of offset
// of an hour and of half an hour, for every date the words can hold (out-of-range months,
// days and hours carried on), at hours around the changes. A time that a change shows twice
// may be taken at either showing, as mktime itself takes either.
TEST_F(FileTest, LocalTimeOfDosWordsIsMktimes) {
    // Leaves out tm_isdst, so the two instants that show the same clock reading when clocks go
    // back give equal strings and are both accepted below.
    const auto wallFields = [](time_t when) {
        struct tm local {};
        ::localtime_r(&when, &local);
        return std::to_string(local.tm_year) + "-" + std::to_string(local.tm_yday) + " " +
               std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min) + ":" + std::to_string(local.tm_sec);
    };
    for (const char* zone : {"UTC", "Europe/Moscow", "America/New_York", "Australia/Lord_Howe", "America/Sao_Paulo"}) {
        // A zone the host has no data for is skipped. The tzset after setenv is needed because
        // localtime_r is not bound to look at TZ again by itself.
        if (std::string(zone) != "UTC" && !testsupport::hostExists(std::string("/usr/share/zoneinfo/") + zone)) continue;
        ::setenv("TZ", zone, 1);
        ::tzset();
        // Counts, per zone, the stamps that differ both as instants and as wall time, and lets the
        // first five be reported. The increment stands last in the condition, so stamps that agree
        // in either way are not counted.
        int differing = 0;
        for (unsigned date = 0; date < 0x10000; ++date) {
            // The hour field has five bits, so 24 and 31 fit it although no clock shows them.
            // Seven hours for 65536 date words make 458752 stamps per zone.
            for (const unsigned hour : {0u, 1u, 2u, 3u, 23u, 24u, 31u}) {
                // The 29 in the seconds field stands for 58 seconds, which is what tm_sec is given
                // below.
                const platform::DosStamp stamp{static_cast<uint16_t>(hour << 11 | 30 << 5 | 29), static_cast<uint16_t>(date)};
                struct tm fields {};
                fields.tm_year = ((date >> 9) & 0x7F) + 80;
                // Month 0 becomes -1, December of the year before, and month 15 becomes 14, March
                // of the year after. mktime carries such values on, and unixSecondsOf has to agree
                // with it.
                fields.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
                fields.tm_mday = date & 0x1F;
                fields.tm_hour = static_cast<int>(hour);
                fields.tm_min = 30;
                fields.tm_sec = 58;
                fields.tm_isdst = -1;
                const time_t reference = ::mktime(&fields);
                const time_t mine = static_cast<time_t>(platform::unixSecondsOf(stamp));
                if (mine != reference && wallFields(mine) != wallFields(reference) && ++differing <= 5)
                    ADD_FAILURE() << zone << ": date word " << date << ", hour " << hour << ": " << mine
                                  << " where mktime gives " << reference;
            }
        }
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

TEST_F(FileTest, GetAttributesTable) {
    ASSERT_EQ(::mkdir("dir", 0755), 0);
    ASSERT_EQ(::mkdir(".dotdir", 0755), 0);
    writeHostFile("file.txt", "x");
    writeHostFile("ro.txt", "x");
    ASSERT_EQ(::chmod("ro.txt", 0444), 0);
    writeHostFile(".hidden", "x");
    writeHostFile(".hidro", "x");
    ASSERT_EQ(::chmod(".hidro", 0444), 0);
    writeHostFile("dir/inner.c", "x");
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    // "link" leads to file.txt and is expected with that file's attributes, while "loop" points at
    // itself and so leads to no file at all.
    ASSERT_EQ(::symlink("file.txt", "link"), 0);
    ASSERT_EQ(::symlink("loop", "loop"), 0);

    // 0x8000 is a name that is not there, nor can be: notFound; every other row is found.
    struct Row {
        std::string dosPath;
        uint16_t attributes;
    };
    // 0x10 is a directory, 0x20 an ordinary file, 0x01 read-only and 0x02 hidden by a leading dot,
    // so .hidro gets 0x20 + 0x02 + 0x01 = 0x23. A directory with a leading dot stays 0x10. The
    // fifo exists but counts as not found, and 300 letters are more than the 255 bytes Linux file
    // systems commonly allow in a name.
    const Row rows[] = {
        {"DIR", 0x10},          {".DOTDIR", 0x10},  {"FILE.TXT", 0x20},    {"file.txt", 0x20},
        {"RO.TXT", 0x21},       {".HIDDEN", 0x22},  {".HIDRO", 0x23},      {"DIR\\INNER.C", 0x20},
        {"DIR/INNER.C", 0x20},  {"MISSING", 0x8000}, {"DIR\\MISSING", 0x8000}, {"FIFO", 0x8000},
        {"LINK", 0x20},         {"LOOP", 0x8000},   {"FILE.TXT\\INNER", 0x8000},
        {std::string(300, 'A'), 0x8000},
    };
    for (const Row& row : rows) {
        // Starts at 0, so the 0x8000 of a missing name must be stored by getAttributes even though
        // it returns notFound.
        uint16_t attributes = 0;
        const Status status = platform::getAttributes(row.dosPath, attributes);
        EXPECT_EQ(status, row.attributes == 0x8000 ? Status::notFound : Status::ok) << row.dosPath;
        EXPECT_EQ(attributes, row.attributes) << row.dosPath;
    }
}

TEST_F(FileTest, FreeSpaceOfTheFileSystemHoldingAPath) {
    writeHostFile("f.txt", "x");
    struct Row {
        const char* description;
        std::string dosPath;
    };
    const Row rows[] = {
        {"a name in the current directory", "F.TXT"},
        {"a name not yet made", "NEW.ZRV"},
        {"an absolute path with a drive", "C:" + dir_.path() + "/F.TXT"},
    };
    for (const Row& row : rows) {
        platform::DriveSpace space;
        EXPECT_EQ(platform::freeSpace(row.dosPath, space), Status::ok) << row.description;
        EXPECT_GT(space.freeBytes, 0u) << row.description;
        struct statvfs info {};
        // The names in the rows lie in the current directory, so "." gives the file system to
        // compare with. f_frsize, not f_bsize, is the unit in which statvfs counts blocks.
        ASSERT_EQ(::statvfs(".", &info), 0);
        EXPECT_EQ(space.clusterBytes, info.f_frsize) << row.description;
    }
}

TEST_F(FileTest, MakeDirectoryRefusesAnExistingName) {
    EXPECT_EQ(platform::makeDirectory("SUB"), Status::ok);
    uint16_t attributes = 0;
    EXPECT_EQ(platform::getAttributes("SUB", attributes), Status::ok);
    EXPECT_EQ(attributes, 0x10);
    EXPECT_EQ(platform::makeDirectory("SUB"), Status::exists);
    // The host would make "sub" beside SUB without complaint, so makeDirectory has to look for
    // other spellings first.
    EXPECT_EQ(platform::makeDirectory("sub"), Status::exists) << "found case-insensitively";
}

}  // namespace
