// The plain directory listing that the DOS search is built on.
#include "platform/directory.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::DirListing;
using platform::Status;
using testsupport::writeHostFile;

// Flattens the entries into a map, so a test compares one value that catches missing and extra
// names alike. The map sorts by name, so the listing's own order is not checked, and of two
// entries with the same name the later one would overwrite the earlier.
std::map<std::string, uint16_t> attributesByName(const DirListing& listing) {
    std::map<std::string, uint16_t> names;
    for (const platform::DirEntry& entry : listing.entries) names[entry.name] = entry.attributes;
    return names;
}

// The left-out host names, each with its attributes and why it is left out.
std::map<std::string, std::pair<uint16_t, platform::LeftOutReason>> leftOutByName(const DirListing& listing) {
    std::map<std::string, std::pair<uint16_t, platform::LeftOutReason>> names;
    // Assignment through the index keeps one item per host name, so a name reported twice would
    // look like one here. A test that cares about repeats has to check the size of leftOut itself.
    for (const platform::LeftOutName& left : listing.leftOut) names[left.hostName] = {left.attributes, left.reason};
    return names;
}

// The tests make files by relative name and list "", so they depend on the base fixture having
// made its temporary directory the current one.
class ListDirectoryTest : public testsupport::InTempDir {};

TEST_F(ListDirectoryTest, RegularFilesAndDirectoriesWithTheirAttributes) {
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    writeHostFile("File.txt", "12345");
    writeHostFile("ro.c", "x");
    // Without write permission the file gains the read-only bit 0x01 on top of 0x20, which gives
    // the 0x21 expected below.
    ASSERT_EQ(::chmod("ro.c", 0444), 0);
    writeHostFile(".hidden", "x");
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    // The target is never created, so following this link fails, while "link" below leads to a
    // real file and is listed as that file.
    ASSERT_EQ(::symlink("no-such-target", "dangling"), 0);
    ASSERT_EQ(::symlink("File.txt", "link"), 0);

    DirListing listing;
    ASSERT_EQ(platform::listDirectory("", listing), Status::ok);
    // The values are DOS attribute bits: 0x10 directory, 0x20 archive, 0x01 read-only, 0x02
    // hidden. A leading dot makes a name hidden, so .hidden is 0x20 + 0x02 = 0x22. The names "."
    // and ".." are plain directories despite their dots.
    const std::map<std::string, uint16_t> expected = {
        {".", 0x10},       {"..", 0x10},    {"sub", 0x10}, {"File.txt", 0x20},
        {"ro.c", 0x21},    {".hidden", 0x22}, {"link", 0x20},
    };
    EXPECT_EQ(attributesByName(listing), expected) << "no FIFO, no dangling link";
    using platform::LeftOutReason;
    // Nothing vanishes silently: each name missing from the entries must turn up here with its
    // reason. A link without a target and an object that is no file are told apart, though both
    // carry 0x20.
    EXPECT_EQ(leftOutByName(listing), (std::map<std::string, std::pair<uint16_t, LeftOutReason>>{
                                          {"dangling", {0x20, LeftOutReason::danglingLink}},
                                          {"fifo", {0x20, LeftOutReason::notAFile}},
                                      }));
    for (const platform::DirEntry& entry : listing.entries)
        if (entry.name == "File.txt") {
            // The size is the length in bytes of "12345". The loop alone would pass if File.txt
            // were absent, but the comparison of the maps above already requires it.
            EXPECT_EQ(entry.size, 5u);
        }
}

TEST_F(ListDirectoryTest, LeavesOutSocketsAndDevices) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroing the whole address matters because the path copied in below brings no terminator of
    // its own.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir_.path() + "/sock";
    // Strictly less, so that at least one zero byte stays behind the path. A long temporary
    // directory name fails here instead of overrunning sun_path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding is what creates the name "sock" in the directory. The name outlives the descriptor,
    // so closing it straight away still leaves a socket to be listed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // The link has an existing target, a character device. It is therefore expected as notAFile
    // and not as danglingLink: the kind is judged behind the link.
    ASSERT_EQ(::symlink("/dev/null", "nul"), 0);

    DirListing listing;
    ASSERT_EQ(platform::listDirectory("", listing), Status::ok);
    const std::map<std::string, uint16_t> expected = {{".", 0x10}, {"..", 0x10}};
    EXPECT_EQ(attributesByName(listing), expected);
    using platform::LeftOutReason;
    EXPECT_EQ(leftOutByName(listing), (std::map<std::string, std::pair<uint16_t, LeftOutReason>>{
                                          {"nul", {0x20, LeftOutReason::notAFile}},
                                          {"sock", {0x20, LeftOutReason::notAFile}},
                                      }));
}

TEST_F(ListDirectoryTest, TheSecondOfTwoNamesForOneDosNameIsLeftOut) {
    // The lower-case file is made first, so the survivor cannot be explained by the order of
    // creation. In byte order 'A' (0x41) comes before 'a' (0x61), so A.C stays and a.c goes. Among
    // the three others README wins, because 'E' (0x45) sorts before the 'e' (0x65) of Readme, and
    // "readme" comes last.
    writeHostFile("a.c", "lower");
    writeHostFile("A.C", "upper");
    writeHostFile("Readme", "x");
    writeHostFile("README", "x");
    writeHostFile("readme", "x");

    DirListing listing;
    ASSERT_EQ(platform::listDirectory("", listing), Status::ok);
    const std::map<std::string, uint16_t> expected = {
        {".", 0x10}, {"..", 0x10}, {"A.C", 0x20}, {"README", 0x20},
    };
    EXPECT_EQ(attributesByName(listing), expected) << "the first in byte order stays";
    using platform::LeftOutReason;
    // Five files less the two kept leaves three. The size is checked on its own because the map
    // below would hide a name reported twice.
    EXPECT_EQ(listing.leftOut.size(), 3u);
    EXPECT_EQ(leftOutByName(listing), (std::map<std::string, std::pair<uint16_t, LeftOutReason>>{
                                          {"Readme", {0x20, LeftOutReason::sameDosName}},
                                          {"a.c", {0x20, LeftOutReason::sameDosName}},
                                          {"readme", {0x20, LeftOutReason::sameDosName}},
                                      }));
}

TEST_F(ListDirectoryTest, NamesHoldingASeparatorAreLeftOutAndDotDirectoriesAreHidden) {
    ASSERT_EQ(::mkdir(".git", 0755), 0);
    ASSERT_EQ(::mkdir("a:dir", 0755), 0);
    writeHostFile("back\\slash", "x");
    // The bytes are 0x94, 0x5C and 'x'. A scan that looked at single bytes would take 0x5C for a
    // separator and drop a valid name.
    writeHostFile("\x94\\x", "x");  // the backslash is the second byte of a two-byte character

    DirListing listing;
    ASSERT_EQ(platform::listDirectory("", listing), Status::ok);
    // The directory .git gets 0x10 + 0x02 = 0x12, so the leading dot hides directories as it hides
    // files.
    const std::map<std::string, uint16_t> expected = {
        {".", 0x10}, {"..", 0x10}, {".git", 0x12}, {"\x94\\x", 0x20},
    };
    EXPECT_EQ(attributesByName(listing), expected);
    using platform::LeftOutReason;
    // A colon counts as a separator here just as a lone backslash does. The attributes are still
    // those of the object itself, 0x10 for the directory a:dir.
    EXPECT_EQ(leftOutByName(listing), (std::map<std::string, std::pair<uint16_t, LeftOutReason>>{
                                          {"a:dir", {0x10, LeftOutReason::separatorInName}},
                                          {"back\\slash", {0x20, LeftOutReason::separatorInName}},
                                      }));
}

TEST_F(ListDirectoryTest, ADosFormPathNamesTheDirectory) {
    ASSERT_EQ(::mkdir("Sub", 0755), 0);
    ASSERT_EQ(::mkdir("Sub/Deep", 0755), 0);
    writeHostFile("Sub/Deep/x.c", "x");
    // The same directory with and without a trailing separator, with either kind of separator, and
    // behind a drive prefix that leaves the path relative.
    for (const char* dosPath : {"SUB\\DEEP", "SUB\\DEEP\\", "SUB/DEEP/", "C:SUB\\DEEP"}) {
        DirListing listing;
        ASSERT_EQ(platform::listDirectory(dosPath, listing), Status::ok) << dosPath;
        // Only x.c shows that the path was followed to its end: a listing of Sub would hold Deep
        // instead.
        const std::map<std::string, uint16_t> expected = {{".", 0x10}, {"..", 0x10}, {"x.c", 0x20}};
        EXPECT_EQ(attributesByName(listing), expected) << dosPath;
    }
}

TEST_F(ListDirectoryTest, AMissingDirectoryIsNotFound) {
    writeHostFile("file.txt", "x");
    // The link names itself, so resolving it can never reach a directory and the host reports a
    // loop.
    ASSERT_EQ(::symlink("loop", "loop"), 0);
    // None of these is a directory, nor can be: a name that is not there, a file, a loop of
    // links, a name longer than the host allows.
    for (const std::string& dosPath : {std::string("NONE\\"), std::string("FILE.TXT\\"), std::string("LOOP\\"),
                                       std::string(300, 'A') + "\\"}) {
        DirListing listing;
        // An item left from earlier use must be gone after the failure, so a caller that reuses a
        // listing never sees old names beside an error.
        listing.leftOut.push_back({"stale", 0x20, platform::LeftOutReason::sameDosName});
        EXPECT_EQ(platform::listDirectory(dosPath, listing), Status::notFound) << dosPath;
        EXPECT_TRUE(listing.entries.empty());
        EXPECT_TRUE(listing.leftOut.empty());
        uint64_t device = 0, inode = 0;
        // Both calls must classify a bad path alike, or a caller could be told that a directory is
        // missing by one and get a different error from the other.
        EXPECT_EQ(platform::directoryIdentity(dosPath, device, inode), Status::notFound) << dosPath;
    }
}

TEST_F(ListDirectoryTest, ADirectoryThatCannotBeReadIsNoMissingOne) {
    ASSERT_EQ(::mkdir("closed", 0755), 0);
    writeHostFile("closed/x.c", "x");
    // With no permission bits the directory can neither be read nor searched, so both the listing
    // and the lookup of a name inside it are refused.
    ASSERT_EQ(::chmod("closed", 0), 0);
    // The child may run as another user and must still be able to pass through the temporary
    // directory. Otherwise the refusal could come from there and not from "closed".
    ASSERT_EQ(::chmod(".", 0755), 0);
    // In a process of its own, which root leaves for an ordinary user: root reads every
    // directory.
    const auto looks = [] {
        // The group has to be changed first, because after setuid the process no longer has the
        // right to change it. Exit code 1 marks a failed switch, apart from 2 for a wrong status.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(1);
        DirListing listing;
        platform::DirEntry entry;
        uint16_t attributes = 0;
        // The file exists but cannot be seen, so each call has to say accessDenied. A notFound
        // would wrongly tell the caller that the name is free.
        const bool denied = platform::listDirectory("CLOSED\\", listing) == Status::accessDenied &&
                            platform::findEntry("CLOSED\\X.C", entry) == Status::accessDenied &&
                            platform::getAttributes("CLOSED\\X.C", attributes) == Status::accessDenied;
        std::_Exit(denied ? 0 : 2);
    };
    // In this style the child runs the test program anew up to the statement under test, so the
    // preparation above is carried out again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(looks(), ::testing::ExitedWithCode(0), "");
    // Gives the permissions back so that the clean-up can enter the directory and remove x.c.
    ASSERT_EQ(::chmod("closed", 0755), 0);
}

TEST_F(ListDirectoryTest, DirectoryIdentityTellsTheSameDirectoryByAnyPath) {
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    uint64_t device1 = 0, inode1 = 0, device2 = 0, inode2 = 0;
    ASSERT_EQ(platform::directoryIdentity("SUB", device1, inode1), Status::ok);
    // The detour through ".." and the trailing separator change the text of the path but not the
    // directory it ends in.
    ASSERT_EQ(platform::directoryIdentity("SUB\\..\\SUB\\", device2, inode2), Status::ok);
    EXPECT_EQ(device1, device2);
    EXPECT_EQ(inode1, inode2);
    // The second pair of variables is reused for the parent. Comparing the inode is enough, since
    // parent and child lie on one file system and the two numbers differ there.
    ASSERT_EQ(platform::directoryIdentity("", device2, inode2), Status::ok);
    EXPECT_NE(inode1, inode2);
    EXPECT_EQ(platform::directoryIdentity("NONE", device2, inode2), Status::notFound);
}

}  // namespace
