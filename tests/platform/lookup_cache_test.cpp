// Names found through the listings and directory spellings kept for a run: the program's own
// creates, renames and deletes are seen at once, by whatever path they were made, and the
// rules of the DOS lookup (an exact spelling first, else the first match in byte order; a
// name's entry as the directory search shows it) stay what they are without kept lookups.
#include "platform/lookup_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/beneath.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/path.h"
#include "tests/support/helper_thread.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Status;
using testsupport::writeHostFile;

// Runs each test with kept lookups switched on. They are process-wide state, so the fixture has to
// switch them off again, or the mode would carry over into whatever test runs next.
class KeptLookupsTest : public testsupport::InTempDir {
protected:
    void SetUp() override {
        // The temporary directory is made current before keeping starts, so what is learnt belongs
        // to the directory the test works in.
        InTempDir::SetUp();
        platform::keepLookups(true);
    }
    void TearDown() override {
        // Keeping ends while the temporary directory still exists, in the reverse order of SetUp.
        platform::keepLookups(false);
        InTempDir::TearDown();
    }
};

// A new file put in place as extraction puts one, below the current directory.
Status createAndCommit(const std::string& dosPath) {
    platform::Handle handle = platform::noHandle;
    std::string temporary;
    // Yields an open handle and the name of a temporary file. Both go to commitOutput, which must
    // get the same base and DOS path as this call so that the file ends up under the requested
    // name.
    Status status = platform::createOutput("", dosPath, handle, temporary);
    if (status != Status::ok) return status;
    status = platform::commitOutput(handle, "", dosPath, temporary, std::nullopt);
    // The handle is closed whether or not the commit worked, and the status returned is that of
    // the commit.
    platform::closeFile(handle);
    return status;
}

// Opens only for the side effect of creating the file. The handle is closed just when the open
// succeeded, since after a failure there is none to close.
Status openAndClose(const std::string& dosPath, platform::OpenMode mode) {
    platform::Handle handle = platform::noHandle;
    const Status status = platform::openFile(dosPath, mode, handle);
    if (status == Status::ok) platform::closeFile(handle);
    return status;
}

TEST_F(KeptLookupsTest, TheProgramsOwnChangesAreSeenAtOnce) {
    writeHostFile("Abc", "first in byte order");
    writeHostFile("abc", "second");
    ASSERT_EQ(::mkdir("Sub", 0755), 0);
    writeHostFile("Sub/x.txt", "x");

    // One change made through the platform calls and the host paths that DOS paths must resolve to
    // right after it. The steps share one directory tree, so each builds on the ones before and
    // their order is fixed.
    struct Step {
        const char* change;
        std::function<Status()> make;
        std::vector<std::pair<std::string, std::string>> expected;  // DOS path, host path
    };
    // The first step also asks for names that do not exist, so "not there" is an answer that may
    // be kept as well. NEW.TXT first resolves to its own spelling and must become new.txt once
    // that file is created. Later, with SUB renamed to "other", SUB\X.TXT falls back to SUB/X.TXT.
    // After a new Sub is made it gives Sub/X.TXT and not Sub/x.txt, because the new directory is
    // empty.
    const std::vector<Step> steps = {
        {"nothing yet: every listing and directory spelling is read and kept",
         [] { return Status::ok; },
         {{"ABC", "Abc"}, {"abc", "abc"}, {"SUB\\X.TXT", "Sub/x.txt"}, {"NEW.TXT", "NEW.TXT"},
          {"DEEP\\F", "DEEP/F"}, {"SUB\\OUT.C", "Sub/OUT.C"}}},
        {"a new file", [] { return createAndCommit("new.txt"); }, {{"NEW.TXT", "new.txt"}}},
        {"a renamed file",
         [] { return platform::renameFile("NEW.TXT", "MOVED.TXT"); },
         {{"new.txt", "new.txt"}, {"moved.txt", "MOVED.TXT"}}},
        {"the first of two spellings deleted: the next in byte order",
         [] { return platform::deleteFile("Abc"); },
         {{"ABC", "abc"}, {"aBC", "abc"}}},
        {"the last spelling deleted", [] { return platform::deleteFile("abc"); }, {{"ABC", "ABC"}}},
        {"a file created by open in a kept directory",
         [] { return openAndClose("SUB\\out.c", platform::OpenMode::createWrite); },
         {{"SUB\\OUT.C", "Sub/out.c"}}},
        {"a private file created exclusively",
         [] { return openAndClose("SUB\\tmp.$$$", platform::OpenMode::createExclusive); },
         {{"SUB\\TMP.$$$", "Sub/tmp.$$$"}}},
        {"a new directory below which a name was looked for",
         [] { return platform::makeDirectory("deep"); },
         {{"DEEP\\F", "deep/F"}}},
        {"a kept directory renamed: its old spelling is forgotten",
         [] { return platform::renameFile("SUB", "other"); },
         {{"SUB\\X.TXT", "SUB/X.TXT"}, {"OTHER\\X.TXT", "other/x.txt"}, {"OTHER\\OUT.C", "other/out.c"}}},
        {"a new directory where the renamed one was: its own names, not the old ones",
         [] { return platform::makeDirectory("Sub"); },
         {{"SUB\\X.TXT", "Sub/X.TXT"}, {"OTHER\\X.TXT", "other/x.txt"}}},
        {"a finished file put in place over a new name",
         [] { return platform::replaceFile("MOVED.TXT", "final.txt"); },
         {{"FINAL.TXT", "final.txt"}, {"moved.txt", "moved.txt"}}},
        {"a file made through another path to a kept directory",
         [] { return openAndClose("OTHER\\..\\OTHER\\via.txt", platform::OpenMode::createWrite); },
         {{"OTHER\\VIA.TXT", "other/via.txt"}}},
        {"a file deleted through another path to a kept directory",
         [] { return platform::deleteFile("DEEP\\..\\OTHER\\X.TXT"); },
         {{"OTHER\\X.TXT", "other/X.TXT"}}},
    };
    for (const Step& step : steps) {
        // A failed change ends the test, because the expectations of the later steps presuppose
        // it.
        ASSERT_EQ(step.make(), Status::ok) << step.change;
        for (const auto& [dosPath, host] : step.expected) {
            // Each path is looked up twice: the first lookup may have to read the directory again
            // after the change, and the second can be answered from what the first one left
            // behind.
            EXPECT_EQ(platform::hostPath(dosPath), host) << step.change << ": " << dosPath;
            EXPECT_EQ(platform::hostPath(dosPath), host) << step.change << ", looked up again: " << dosPath;
        }
    }
}

// The entry of one name as the directory search shows it: the first regular file or directory
// in byte order among the host names of that DOS name.
std::optional<platform::DirEntry> entryInListing(const std::string& dosName) {
    platform::DirListing listing;
    if (platform::listDirectory("", listing) != Status::ok) return std::nullopt;
    // Both names are raised to upper case before they are compared, and the first match ends the
    // search. The function thus depends on the listing having already dropped the later spellings
    // of one DOS name.
    for (const platform::DirEntry& entry : listing.entries)
        if (platform::upperDosName(entry.name) == platform::upperDosName(dosName)) return entry;
    return std::nullopt;
}

// Looks one name up by findEntry and by a full listing and demands the same result, including that
// both find nothing. The listing serves as the reference, so no expected values are written out.
void expectSameEntry(const std::string& dosName, const std::string& when) {
    platform::DirEntry found{};
    const Status status = platform::findEntry(dosName, found);
    const std::optional<platform::DirEntry> listed = entryInListing(dosName);
    // This assertion leaves only this function, not the calling test, so the remaining names are
    // still compared.
    ASSERT_EQ(status == Status::ok, listed.has_value()) << when << ": " << dosName;
    // When neither side has the name, there are no fields to compare.
    if (!listed) return;
    EXPECT_EQ(found.name, listed->name) << when << ": " << dosName;
    EXPECT_EQ(found.attributes, listed->attributes) << when << ": " << dosName;
    EXPECT_EQ(found.size, listed->size) << when << ": " << dosName;
    // The inode shows that both sides picked the very same host file, which matters where several
    // spellings share a DOS name.
    EXPECT_EQ(found.inode, listed->inode) << when << ": " << dosName;
    EXPECT_EQ(found.stamp.date, listed->stamp.date) << when << ": " << dosName;
    EXPECT_EQ(found.stamp.time, listed->stamp.time) << when << ": " << dosName;
}

TEST_F(KeptLookupsTest, AnEntryIsTheOneTheDirectorySearchShows) {
    writeHostFile("A.C", "upper");     // the first in byte order of one DOS name
    writeHostFile("a.c", "lower, left out");
    ASSERT_EQ(::mkfifo("B", 0644), 0);  // no file for DOS: the next spelling is the entry
    writeHostFile("b", "b");
    // The upper-case name sorts first but leads nowhere, so the lower-case file behind it must
    // become the entry.
    ASSERT_EQ(::symlink("nowhere", "DANGLING"), 0);
    writeHostFile("dangling", "the entry behind a dangling link");
    ASSERT_EQ(::symlink("b", "link"), 0);
    writeHostFile("ro.c", "x");
    ASSERT_EQ(::chmod("ro.c", 0444), 0);
    writeHostFile(".hidden", "x");
    ASSERT_EQ(::mkdir("Sub", 0755), 0);
    ASSERT_EQ(::mkdir(".dir", 0755), 0);
    writeHostFile("ab:c", "a colon, which DOS reads as a drive");
    // Besides the files made above the list holds cases without an entry: NONE does not exist, the
    // empty string names nothing, and AB:C is kept out of the listing by its colon.
    const std::vector<std::string> names = {"A.C", "a.c", "B", "DANGLING", "LINK", "RO.C", ".HIDDEN",
                                            "SUB", ".DIR", ".", "..", "AB:C", "NONE", ""};

    // The fixture has switched keeping on, so the first round switches it off. Both rounds run the
    // same checks, which shows that keeping lookups changes no answer.
    for (const bool kept : {false, true}) {
        platform::keepLookups(kept);
        const std::string mode = kept ? "kept" : "read afresh";
        for (const std::string& name : names) expectSameEntry(name, mode);
        // With the upper-case file gone, a.c, until now left out, becomes the entry for A.C.
        ASSERT_EQ(platform::deleteFile("A.C"), Status::ok);
        ASSERT_EQ(createAndCommit("NEW"), Status::ok);
        for (const char* name : {"A.C", "NEW"}) expectSameEntry(name, mode + ", after own changes");
        // This and the file written at the end of the loop body bring the directory back to its
        // starting state, so the next round begins with the same names.
        ASSERT_EQ(platform::deleteFile("NEW"), Status::ok);
        // Looking up the target ignores case and finds a.c itself, so the rename is refused
        // although no host file is spelt A.C at this moment.
        ASSERT_EQ(platform::renameFile("a.c", "A.C"), Status::exists) << "a.c is A.C for DOS";
        // Written straight on the host, past the platform calls that would note the change. It
        // stands last in the round, so no lookup of this round comes after it.
        writeHostFile("A.C", "upper");
    }
}

TEST_F(KeptLookupsTest, TheExactSpellingFirstElseTheFirstInByteOrder) {
    // In byte order the four names run ABC, Abc, aBc, abc.
    for (const char* name : {"Abc", "ABC", "abc", "aBc"}) writeHostFile(name, name);
    ASSERT_EQ(::mkdir("Dir", 0755), 0);
    ASSERT_EQ(::mkdir("dir", 0755), 0);
    writeHostFile("Dir/File", "x");
    writeHostFile("dir/file", "x");
    // ABc has no exact match, so it gets ABC, the first of the four. The choice is made component
    // by component from the left: DIR\file goes into Dir, the first match, and then finds File
    // there. It does not turn back to dir, although dir/file would match the last name exactly.
    const std::pair<std::string, std::string> rows[] = {
        {"abc", "abc"},          {"ABC", "ABC"},          {"aBc", "aBc"},        {"ABc", "ABC"},
        {"DIR\\FILE", "Dir/File"}, {"dir\\FILE", "dir/file"}, {"dir\\file", "dir/file"},
        {"DIR\\file", "Dir/File"}, {"DiR\\fILE", "Dir/File"},
    };
    // The first pass fills the kept lookups and the second has to get the same answers from them.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [dosPath, host] : rows)
            EXPECT_EQ(platform::hostPath(dosPath), host) << dosPath << (pass ? ", from kept lookups" : "");
}

}  // namespace

namespace {

// The DOS names of a listing, blank-separated, in the order listed.
std::string listedNames(const std::string& dosDirectory) {
    platform::DirListing listing;
    // The text for a failure differs from the empty string, so an unreadable or missing directory
    // cannot pass for an empty one.
    if (platform::listDirectory(dosDirectory, listing) != Status::ok) return "(none)";
    std::string names;
    for (const platform::DirEntry& entry : listing.entries) names += (names.empty() ? "" : " ") + entry.name;
    return names;
}

// Directories below one another, each listed through the one above it: deeper than the
// directories kept at hand, back up again, and after the program moved one of them away and
// another took its name.
TEST_F(KeptLookupsTest, ADescentListsWhatThePathsHold) {
    std::string host = "t", dos = "T";
    std::vector<std::string> levels;
    ASSERT_EQ(::mkdir("t", 0755), 0);
    // Host path and DOS path grow together. Level 0 is t/d with the file f0, level 1 is t/d/d with
    // f1, and so on, so the file's number tells which directory was really listed.
    for (int level = 0; level < 20; ++level) {
        host += "/d";
        dos += "\\D";
        ASSERT_EQ(::mkdir(host.c_str(), 0755), 0);
        writeHostFile(host + "/f" + std::to_string(level), "x");
        levels.push_back(dos + "\\");
    }
    // Level 3 gives ". .. d f3". The deepest level, 19, has no directory below it and gives ". ..
    // f19".
    const auto expected = [&](std::size_t level) {
        return std::string(". .. ") + (level + 1 < levels.size() ? "d " : "") + "f" + std::to_string(level);
    };
    for (std::size_t level = 0; level < levels.size(); ++level)
        EXPECT_EQ(listedNames(levels[level]), expected(level)) << level;
    // Goes back to levels visited earlier, in no steady order, so a directory still at hand and
    // one already given up must yield the same listing.
    for (const std::size_t level : {2u, 15u, 0u})
        EXPECT_EQ(listedNames(levels[level]), expected(level)) << "again " << level;

    // T\D\D is level 1. The whole branch below it moves along, so the former level 2 is now
    // reached as T\D\MOVED\D.
    ASSERT_EQ(platform::renameFile("T\\D\\D", "T\\D\\MOVED"), Status::ok);
    ASSERT_EQ(platform::makeDirectory("T\\D\\D"), Status::ok);
    // The new directory is spelt D on the host, as it was given to makeDirectory, and no longer d.
    // The file goes in before the first listing of that directory.
    writeHostFile("t/d/D/new", "x");
    // The path text is the same as before the rename, but the listing has to be that of the new
    // directory, without d and f1.
    EXPECT_EQ(listedNames(levels[1]), ". .. new");
    EXPECT_EQ(listedNames("T\\D\\MOVED\\"), ". .. d f1");
    // The moved subtree is unchanged, so this is still level 2: ". .. d f2".
    EXPECT_EQ(listedNames("T\\D\\MOVED\\D\\"), expected(2));
}

// What is learnt is the main thread's alone: a helper that looks or learns, or resolves a DOS
// name at all, ends the process in a build with the consistency checks.
TEST_F(KeptLookupsTest, AHelperThatComesToTheLookupsIsStopped) {
    if (!testsupport::assertsBuilt) GTEST_SKIP() << "built without the consistency checks";
    // The child starts the test program afresh for each death check, so the process running the
    // tests keeps its own state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writeHostFile("a.txt", "x");
    // The step is a plain function pointer, so the lambdas in the table may capture nothing.
    struct Row {
        const char* description;
        void (*step)();
    };
    const Row rows[] = {
        {"switching them", [] { platform::keepLookups(true); }},
        {"asking whether they are kept", [] { platform::keepingLookups(); }},
        {"a directory's names", [] { platform::hostNamesOf("", "A.TXT"); }},
        {"a directory's spelling", [] { platform::knownHostDirectory("T\\"); }},
        {"the last path", [] { platform::rememberHostPath("A.TXT", "a.txt"); }},
        {"a change of the program's", [] { platform::noteNameAdded("b.txt"); }},
        {"a DOS name resolved",
         [] {
             // This call does not mention the lookups, yet resolving the DOS name leads to them,
             // so it has to be stopped on a helper thread too.
             uint16_t attributes = 0;
             platform::getAttributes("A.TXT", attributes);
         }},
    };
    // The message must match as well as the process dying, so a crash for another reason does not
    // count as the check having worked.
    for (const Row& row : rows)
        EXPECT_DEATH(testsupport::runOnHelperThread(row.step), testsupport::helperCheckMessage) << row.description;
}

}  // namespace
