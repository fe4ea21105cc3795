// Output below a named directory: no symbolic link below it is followed, whether the walk is
// openat2's or one component at a time, and whether the output is unnamed until complete or
// written under a temporary name; a link at the final name is replaced, its target untouched.
#include "platform/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/helper_files.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Handle;
using platform::Status;
using testsupport::hostExists;
using testsupport::hostMode;
using testsupport::readHostFile;
using testsupport::Umask;
using testsupport::writeHostFile;

// Every name below a host directory, links listed as such and not entered.
std::set<std::string> namesBelow(const std::string& directory) {
    // Names are relative to the directory, so they compare directly with literal sets, for example
    // "sub/root" below out. A file without a name does not show up here, which lets the tests tell
    // an unnamed output from a leftover temporary. The set makes the order of the directory
    // irrelevant.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        names.insert(entry.path().lexically_relative(directory).string());
    return names;
}

// The fallback ways, each combination in turn.
struct Ways {
    // True takes the walk that opens one directory after another, false the one that leaves the
    // whole path to openat2.
    bool walkByComponents;
    // True writes the output under a temporary name, which createOutput reports; false keeps it
    // unnamed until the commit.
    bool namedTemporaries;
    // Matters only for unnamed files, since a named temporary has no need to be linked into place;
    // that is why it is tried once, without the other two.
    bool linkThroughProc = false;
};
const Ways allWays[] = {{false, false}, {true, false}, {false, true}, {true, true}, {false, false, true}};

std::string describe(const Ways& ways) {
    // namedTemporaries is asked first, because it makes linkThroughProc irrelevant.
    return std::string(ways.walkByComponents ? "walk by components" : "openat2") + ", " +
           (ways.namedTemporaries ? "temporary names"
            : ways.linkThroughProc ? "unnamed files linked through /proc"
                                   : "unnamed files");
}

// out/ is the named directory, reached also through the link named -> out; outside/ is what
// the links below out/ lead to.
class BeneathTest : public testsupport::InTempDir {
protected:
    // The base set-up comes first because all paths here are relative and belong in the directory
    // it provides. The order matters below as well: out must exist before out/sub.
    void SetUp() override {
        InTempDir::SetUp();
        for (const char* directory : {"out", "out/sub", "outside", "outside/new"})
            ASSERT_EQ(::mkdir(directory, 0755), 0);
        writeHostFile("out/file", "a file");
        writeHostFile("outside/profile", "outside's own");
        writeHostFile("outside/locked", "read-only outside");
        // Read-only so that a change of attributes that followed a link would show: giving back
        // the write bits would alter 0444.
        ASSERT_EQ(::chmod("outside/locked", 0444), 0);
        ASSERT_EQ(::symlink("out", "named"), 0);
        // A relative link target is resolved from the directory that holds the link, so from out/
        // this leads to outside/ beside it. The link below it is absolute and leads out of the
        // temporary directory altogether.
        ASSERT_EQ(::symlink("../outside", "out/ld"), 0);
        ASSERT_EQ(::symlink("/", "out/sub/root"), 0);
        ASSERT_EQ(::symlink("nowhere", "out/dangling"), 0);
    }
    void TearDown() override {
        // The choice of ways is global to the process, so it is put back here, or the next test
        // would run with the last way of this one.
        platform::takeFallbacks(false, false);
        InTempDir::TearDown();
    }
    // Covers three kinds of leak through a link: a new or missing name, changed contents, and a
    // changed mode. The directory new is listed without anything in it, so a file made there would
    // add a name such as "new/EVIL.TXT".
    void checkOutsideUntouched(const std::string& context) {
        EXPECT_EQ(namesBelow("outside"), (std::set<std::string>{"new", "profile", "locked"})) << context;
        EXPECT_EQ(readHostFile("outside/profile"), "outside's own") << context;
        EXPECT_EQ(readHostFile("outside/locked"), "read-only outside") << context;
        EXPECT_EQ(hostMode("outside/locked"), 0444u) << context;
    }
};

TEST_F(BeneathTest, OnlyALinkInADirectoryPartCountsAsReachedThroughALink) {
    struct Row {
        const char* dosPath;  // below the named directory
        bool throughLink;
    };
    const Row rows[] = {
        {"F.TXT", false},
        {"SUB\\F.TXT", false},
        {"SUB\\NEW\\MORE\\F.TXT", false},  // missing directories are the caller's to make
        {"FILE\\F.TXT", false},            // a file where a directory should be: the caller's to refuse
        {"LD", false},                     // a link at the final name is replaced, not walked
        {"LD\\PROFILE", true},
        {"LD\\NEW\\EVIL.TXT", true},
        {"LD\\MISSING\\EVIL.TXT", true},
        {"SUB\\ROOT\\TMP\\EVIL.TXT", true},
        {"DANGLING\\EVIL.TXT", true},
        {"ld\\new\\evil.txt", true},       // found case-insensitively like every name
    };
    // The answer must not depend on how the path is walked, so the whole table is repeated for
    // each way.
    for (const Ways& ways : allWays) {
        platform::takeFallbacks(ways.walkByComponents, ways.namedTemporaries, ways.linkThroughProc);
        for (const char* base : {"OUT\\", "NAMED\\", "out/"}) {
            for (const Row& row : rows) {
                EXPECT_EQ(platform::reachesThroughLink(base, std::string(base) + row.dosPath), row.throughLink)
                    << describe(ways) << ": " << base << row.dosPath;
            }
        }
        // With an empty base the whole path is looked at. The same link that was accepted as a
        // base above now counts as a directory part below it.
        EXPECT_FALSE(platform::reachesThroughLink("", "OUT\\SUB\\F.TXT")) << describe(ways);
        EXPECT_TRUE(platform::reachesThroughLink("", "NAMED\\F.TXT"))
            << describe(ways) << ": below the current directory, the link named is a link like any";
    }
}

TEST_F(BeneathTest, DirectoriesAreMadeOnlyWhereNoLinkLeads) {
    for (const Ways& ways : allWays) {
        platform::takeFallbacks(ways.walkByComponents, ways.namedTemporaries, ways.linkThroughProc);
        // Each way has to make the directory afresh; one left from the round before would give
        // Status::exists instead of ok.
        std::filesystem::remove_all("out/sub/MADE");
        EXPECT_EQ(platform::makeDirectoryBeneath("NAMED\\", "NAMED\\SUB\\MADE"), Status::ok) << describe(ways);
        EXPECT_EQ(platform::makeDirectoryBeneath("OUT\\", "OUT\\SUB\\MADE\\DEEPER"), Status::ok) << describe(ways);
        EXPECT_TRUE(std::filesystem::is_directory("out/sub/MADE/DEEPER")) << describe(ways);
        // The first path would put EVIL straight into outside/, the second one level further down,
        // so the link is tried both as the parent and as an earlier part of the path.
        EXPECT_NE(platform::makeDirectoryBeneath("OUT\\", "OUT\\LD\\EVIL"), Status::ok) << describe(ways);
        EXPECT_NE(platform::makeDirectoryBeneath("OUT\\", "OUT\\LD\\NEW\\EVIL"), Status::ok) << describe(ways);
        // An existing directory has a status of its own, so a caller can tell it from a refusal.
        EXPECT_EQ(platform::makeDirectoryBeneath("OUT\\", "OUT\\SUB"), Status::exists) << describe(ways);
        checkOutsideUntouched(describe(ways));
    }
}

// What a finished output does to what stands at its name, one row per kind of entry there.
TEST_F(BeneathTest, ACommittedOutputReplacesTheEntryAtItsNameNeverWritingThroughIt) {
    // Fixes the mode of new files whatever the umask of the shell: 0666 without 022 is 0644. A
    // read-only member loses its write bits as well and ends at 0444.
    Umask mask(022);
    struct Row {
        const char* description;
        void (*makeEntry)();  // what out/target is before
        // DOS attributes: 0x20 is archive, 0x21 adds read-only. Without a value the mode of the
        // old file is not carried over either.
        std::optional<uint16_t> attributes;
        Status status;
        // The refused rows hold 0 here, which is not looked at.
        unsigned modeAfter;  // of out/target when the commit worked
    };
    const Row rows[] = {
        {"no entry: a new file", [] {}, 0x20, Status::ok, 0644},
        {"no entry, read-only member", [] {}, 0x21, Status::ok, 0444},
        {"an ordinary file: its mode stays",
         [] {
             // 0750 differs from the 0644 of a new file, so a mode that was kept cannot be
             // mistaken for a fresh one.
             writeHostFile("out/target", "old");
             ::chmod("out/target", 0750);
         },
         0x20, Status::ok, 0750},
        {"an ordinary file, no attributes given: a new file's mode",
         [] {
             // The same old file as in the row above; only the missing attributes change the
             // result from 0750 to 0644.
             writeHostFile("out/target", "old");
             ::chmod("out/target", 0750);
         },
         std::nullopt, Status::ok, 0644},
        {"a link to a file outside", [] { ::symlink("../outside/profile", "out/target"); }, 0x20, Status::ok, 0644},
        {"a link to a read-only file outside", [] { ::symlink("../outside/locked", "out/target"); }, 0x21, Status::ok,
         0444},
        {"a dangling link", [] { ::symlink("../outside/made-through-link", "out/target"); }, 0x20, Status::ok, 0644},
        {"a link to a directory outside", [] { ::symlink("../outside/new", "out/target"); }, 0x20, Status::ok, 0644},
        {"a read-only file is refused",
         [] {
             // Written first and made read-only afterwards, as the write needs its permission.
             writeHostFile("out/target", "old");
             ::chmod("out/target", 0444);
         },
         0x21, Status::accessDenied, 0},
        {"a directory is refused", [] { ::mkdir("out/target", 0755); }, 0x20, Status::accessDenied, 0},
    };
    for (const Ways& ways : allWays) {
        platform::takeFallbacks(ways.walkByComponents, ways.namedTemporaries, ways.linkThroughProc);
        for (const Row& row : rows) {
            const std::string context = describe(ways) + ": " + row.description;
            // Clears whatever the last row left, be it a file or a directory. A link is removed
            // itself, not what it leads to.
            std::filesystem::remove_all("out/target");
            row.makeEntry();
            // Taken after the entry is made, so it includes target in the rows that have one. For
            // those, inserting the name again further down changes nothing.
            const std::set<std::string> before = namesBelow("out");
            Handle handle = platform::noHandle;
            std::string temporary;
            // Creating the output works even in the rows that are refused: what stands at the
            // final name is judged by commitOutput.
            ASSERT_EQ(platform::createOutput("NAMED\\", "NAMED\\target", handle, temporary), Status::ok) << context;
            // The temporary name is how a caller learns which way was taken: empty means the file
            // has no name yet.
            EXPECT_EQ(temporary.empty(), !ways.namedTemporaries) << context;
            std::size_t written = 0;
            ASSERT_EQ(platform::writeFile(handle, "new", 3, written), Status::ok) << context;
            EXPECT_EQ(platform::commitOutput(handle, "NAMED\\", "NAMED\\target", temporary, row.attributes), row.status)
                << context;
            // The handle stays with the caller through the commit, whether it worked or not, and
            // is closed here in both cases.
            platform::closeFile(handle);
            if (row.status == Status::ok) {
                struct stat info {};
                // lstat looks at the entry itself. With stat, a link still in place would pass for
                // the regular file it leads to.
                ASSERT_EQ(::lstat("out/target", &info), 0) << context;
                EXPECT_TRUE(S_ISREG(info.st_mode)) << context;
                // The mask drops the file type and leaves the permission bits with setuid, setgid
                // and sticky.
                EXPECT_EQ(info.st_mode & 07777, row.modeAfter) << context;
                EXPECT_EQ(readHostFile("out/target"), "new") << context;
                std::set<std::string> after = before;
                after.insert("target");
                EXPECT_EQ(namesBelow("out"), after) << context << ": nothing else is left";
            } else {
                // After a refused commit a named temporary is still there and is the caller's to
                // delete; an unnamed file went with its handle.
                if (!temporary.empty()) platform::deleteFile(temporary);
                EXPECT_EQ(namesBelow("out"), before) << context << ": nothing changed";
            }
            checkOutsideUntouched(context);
            ::chmod("out/target", 0644);
        }
    }
}

TEST_F(BeneathTest, AKeptOutputTakesTheFirstFreeNameBesideItsTargetAndLeavesTheTargetAlone) {
    for (const Ways& ways : allWays) {
        platform::takeFallbacks(ways.walkByComponents, ways.namedTemporaries, ways.linkThroughProc);
        const std::string context = describe(ways);
        // Cleared for the next way, or target.BAD2 from the round before would push the kept file
        // on to another name. In the first round there is nothing to remove, which is no error.
        for (const char* name : {"out/target", "out/target.BAD", "out/target.BAD2"}) std::filesystem::remove(name);
        writeHostFile("out/target", "old");
        // A name taken by a link is taken all the same: it is neither replaced nor written through.
        ASSERT_EQ(::symlink("../outside/profile", "out/target.BAD"), 0);
        Handle handle = platform::noHandle;
        std::string temporary;
        ASSERT_EQ(platform::createOutput("NAMED\\", "NAMED\\target", handle, temporary), Status::ok) << context;
        std::size_t written = 0;
        ASSERT_EQ(platform::writeFile(handle, "damaged", 7, written), Status::ok) << context;
        std::string kept;
        // target.BAD is taken by the link, so the search goes on to target.BAD2. The name comes
        // back with the base as it was given, ready to be shown or opened.
        EXPECT_EQ(platform::keepOutputBeside(handle, "NAMED\\", "NAMED\\target", temporary, kept), Status::ok)
            << context;
        platform::closeFile(handle);
        EXPECT_EQ(kept, "NAMED\\target.BAD2") << context;
        EXPECT_EQ(readHostFile("out/target"), "old") << context;
        EXPECT_EQ(readHostFile("out/target.BAD2"), "damaged") << context;
        // The five entries made by SetUp and the three of this test, so a temporary that had been
        // linked but not removed would be one too many.
        EXPECT_EQ(namesBelow("out"), (std::set<std::string>{"file", "sub", "sub/root", "ld", "dangling", "target",
                                                             "target.BAD", "target.BAD2"}))
            << context << ": no temporary name is left";
        checkOutsideUntouched(context);
    }
}

TEST_F(BeneathTest, NoOutputIsMadeThroughALinkBelowTheNamedDirectory) {
    for (const Ways& ways : allWays) {
        platform::takeFallbacks(ways.walkByComponents, ways.namedTemporaries, ways.linkThroughProc);
        // An existing file behind the link, a new one in a directory behind it, and a path through
        // the absolute link. For the last one the refused status is what counts, as
        // checkOutsideUntouched looks only at outside/.
        for (const char* dosPath : {"OUT\\LD\\PROFILE", "OUT\\LD\\NEW\\EVIL.TXT", "OUT\\SUB\\ROOT\\TMP\\EVIL.TXT"}) {
            Handle handle = platform::noHandle;
            std::string temporary;
            EXPECT_NE(platform::createOutput("OUT\\", dosPath, handle, temporary), Status::ok) << describe(ways) << dosPath;
            // A failed call leaves the handle as it was, so there is nothing to close after a
            // refusal.
            EXPECT_EQ(handle, platform::noHandle) << describe(ways) << dosPath;
            EXPECT_NE(platform::setAttributesBeneath("OUT\\", dosPath, 0x20), Status::ok) << describe(ways) << dosPath;
            Handle directory = platform::noHandle;
            EXPECT_NE(platform::openOutputDirectory("OUT\\", dosPath, directory), Status::ok) << describe(ways) << dosPath;
            EXPECT_EQ(directory, platform::noHandle) << describe(ways) << dosPath;
        }
        checkOutsideUntouched(describe(ways));
    }
}

// A helper's file, made unnamed in the directory that openOutputDirectory opened, stands for
// the output that createOutput would make there: alike in mode, owner and mount, it stands
// only for outputs of that very directory, and commits as one.
TEST_F(BeneathTest, AHelpersFileInTheOutputDirectoryStandsForTheOutputMadeThere) {
    // Not the usual 022, so that the expected mode shows the umask at work: 0666 without 027 is
    // 0640.
    Umask mask(027);
    Handle directory = platform::noHandle;
    // NEW.TXT need not exist; the path only says which directory is meant, here out/sub.
    ASSERT_EQ(platform::openOutputDirectory("OUT\\", "OUT\\SUB\\NEW.TXT", directory), Status::ok);
    Handle helperFile = platform::noHandle;
    ASSERT_EQ(platform::createUnnamedOutputIn(directory, helperFile), Status::ok);
    std::size_t written = 0;
    ASSERT_EQ(platform::writeFile(helperFile, "melted", 6, written), Status::ok);
    // The file name plays no part in the comparison: OTHER.TXT in the same directory matches, the
    // one directly in out/ does not, and a path through a link is refused as in the other calls.
    EXPECT_TRUE(platform::isOutputDirectory("OUT\\", "OUT\\SUB\\OTHER.TXT", directory));
    EXPECT_FALSE(platform::isOutputDirectory("OUT\\", "OUT\\OTHER.TXT", directory));
    EXPECT_FALSE(platform::isOutputDirectory("OUT\\", "OUT\\LD\\OTHER.TXT", directory));

    Handle own = platform::noHandle;
    std::string temporary;
    // Made in out/ while the helper's file is in out/sub, since alikeForLinking compares the files
    // and leaves the directory to isOutputDirectory. It is closed without a commit.
    ASSERT_EQ(platform::createOutput("OUT\\", "OUT\\NEW.TXT", own, temporary), Status::ok);
    EXPECT_TRUE(platform::alikeForLinking(own, helperFile));
    platform::closeFile(own);

    // The empty temporary name tells commitOutput that the file is unnamed and has to be linked
    // into place.
    ASSERT_EQ(platform::commitOutput(helperFile, "OUT\\", "OUT\\SUB\\NEW.TXT", "", 0x20), Status::ok);
    platform::closeFile(helperFile);
    platform::closeFile(directory);
    EXPECT_EQ(readHostFile("out/sub/NEW.TXT"), "melted");
    EXPECT_EQ(hostMode("out/sub/NEW.TXT"), 0640u);
    EXPECT_EQ(namesBelow("out/sub"), (std::set<std::string>{"root", "NEW.TXT"}));
    checkOutsideUntouched("a helper's file");
}

TEST_F(BeneathTest, AnOutputAbandonedBeforeItsCommitLeavesNoName) {
    platform::takeFallbacks(false, false);
    Handle handle = platform::noHandle;
    std::string temporary;
    ASSERT_EQ(platform::createOutput("OUT\\", "OUT\\SUB\\HALF.TXT", handle, temporary), Status::ok);
    std::size_t written = 0;
    ASSERT_EQ(platform::writeFile(handle, "half", 4, written), Status::ok);
    // Closing takes the place of a run that ends early: without a commit, the system frees an
    // unnamed file together with its last handle.
    platform::closeFile(handle);
    // A name in temporary means that unnamed files were asked for but could not be had, and then
    // there is a name to find.
    if (!temporary.empty()) GTEST_SKIP() << "this file system has no unnamed files";
    EXPECT_EQ(namesBelow("out/sub"), (std::set<std::string>{"root"}));
}

TEST_F(BeneathTest, SetAttributesTogglesOnlyReadOnly) {
    Umask mask(022);
    writeHostFile("f.txt", "x");
    // Group write is set on purpose: after read-only has been set and cleared, the mode is 0644
    // and not 0664, because the old write bits are not remembered.
    ASSERT_EQ(::chmod("f.txt", 0664), 0);
    // An empty base stands for the current directory, and F.TXT finds f.txt.
    EXPECT_EQ(platform::setAttributesBeneath("", "F.TXT", 0x21), Status::ok);
    EXPECT_EQ(hostMode("f.txt"), 0444u);
    uint16_t attributes = 0;
    EXPECT_EQ(platform::getAttributes("F.TXT", attributes), Status::ok);
    EXPECT_EQ(attributes, 0x21);

    // Clearing read-only adds the write bits that umask 022 leaves, 0200, to 0444, which gives
    // 0644.
    EXPECT_EQ(platform::setAttributesBeneath("", "F.TXT", 0x20), Status::ok);
    EXPECT_EQ(hostMode("f.txt"), 0644u) << "write bits come back as the umask allows";
    EXPECT_EQ(platform::getAttributes("F.TXT", attributes), Status::ok);
    EXPECT_EQ(attributes, 0x20);

    // Hidden and system have no counterpart in the mode, so 0x26 goes in and 0x20 is read back.
    EXPECT_EQ(platform::setAttributesBeneath("", "F.TXT", 0x02 | 0x04 | 0x20), Status::ok);
    EXPECT_EQ(hostMode("f.txt"), 0644u) << "hidden and system are accepted and ignored";
    EXPECT_EQ(platform::getAttributes("F.TXT", attributes), Status::ok);
    EXPECT_EQ(attributes, 0x20);

    EXPECT_NE(platform::setAttributesBeneath("", "MISSING", 0x01), Status::ok);
}

TEST_F(BeneathTest, SetAttributesLeavesALinkAndItsTargetAlone) {
    ASSERT_EQ(::symlink("../outside/locked", "out/link"), 0);
    // 0x20 lacks the read-only bit, so following the link would make outside/locked writable. The
    // call still reports ok, as a link at the final name is passed over and not treated as an
    // error.
    EXPECT_EQ(platform::setAttributesBeneath("OUT\\", "OUT\\LINK", 0x20), Status::ok);
    checkOutsideUntouched("a link at the name");
}

}  // namespace
