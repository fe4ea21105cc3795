// The one writer of the file state, step by step: a fatal error after the steps of a command
// leaves exactly the files that the state table of core/file_state.h promises.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/records.h"
#include "platform/stream.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>;

// The two texts differ, so the bytes left under a name tell which archive it is.
const std::string oldArchive = "old archive";
const std::string newArchive = "the complete new archive";

class FileStateSteps : public testing::Test {
protected:
    void SetUp() override { resetRecords(); }

    std::string path(const std::string& name) const { return dir_.file(name); }
    // Every file below the directory, by relative name, with its bytes.
    Files files() const {
        Files found;
        // Recursive, so that an archive kept in WORK is seen as well. Directories themselves do
        // not appear in the result, and a link is read through to the file it points to.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
            if (entry.is_regular_file())  // a link to a file too
                found[entry.path().lexically_relative(dir_.path()).string()] =
                    testsupport::readHostFile(entry.path().string());
        return found;
    }

    // Made before the fork, so the child that fails and the test that lists the files use the same
    // directory.
    testsupport::TempDir dir_;
};

using PathOf = std::function<std::string(const std::string&)>;  // a name's path in the directory

// Globals, because the step functions capture nothing, and a stream local to a step would be gone
// before the fatal error that follows it.
platform::Stream temp, copy, output;  // the streams the steps write, open when the error strikes

// Writes the bytes and closes the stream, or fails the run.
void writeAndClose(platform::Stream& stream, const std::string& bytes) {
    // An abort ends the child by a signal, which no expected exit code matches, so a broken step
    // cannot pass for the failure under test.
    if (!stream.write(bytes.data(), bytes.size()) || !stream.close()) std::abort();
}

// The steps of every update before its new archive takes the archive's name: the backup made,
// the temporary archive tempName claimed and written complete.
void completeTempArchive(const PathOf& path, const std::string& tempName) {
    // The backup comes before the temporary archive is claimed, so from here on a failure finds
    // both files beside the archive.
    if (makeBackup(path("ARC.ZRV"), path("ZORVA.)1(")) != platform::Status::ok) std::abort();
    claimTempArchive(path(tempName), temp);
    writeAndClose(temp, newArchive);
}

// The new archive complete in the work directory WORK and its copy beside the archive begun.
void enterCopyFromWork(const PathOf& path) {
    std::filesystem::create_directory(path("WORK"));
    completeTempArchive(path, "WORK/ZORVA.)2(");
    // The phase is entered before the copy is claimed, so a failure from this point on must keep
    // the archive in WORK and exit with 3.
    enterCopyPhase();
    // The copy has the same last name as the archive in WORK but lies beside ARC.ZRV; the two
    // differ by directory alone.
    claimCopy(path("ZORVA.)2("), copy);
}

struct Steps {
    const char* done;  // what the command had done when the error struck
    bool updating;
    std::function<void(const PathOf& path)> run;
    int exitCode;
    // Compared as a whole map, so a leftover file fails a row just as a missing one does.
    Files left;  // every file afterwards
};

TEST_F(FileStateSteps, FatalErrorLeavesWhatTheStateTablePromises) {
    const Steps cases[] = {
        {"the temporary archive claimed and half written", true,
         [](auto path) {
             claimTempArchive(path("ZORVA.)2("), temp);
             temp.write("half", 4);
         },
         2, {{"ARC.ZRV", oldArchive}}},
        {"a temporary name taken by a file this run did not make", true,
         [](auto path) {
             // The claim finds the name taken, so the file does not belong to this run and must
             // survive the clean-up with its bytes unchanged.
             testsupport::writeHostFile(path("ZORVA.)2("), "another run's");
             claimTempArchive(path("ZORVA.)2("), temp);
         },
         2, {{"ARC.ZRV", oldArchive}, {"ZORVA.)2(", "another run's"}}},
        {"the backup made, the temporary archive complete", true,
         [](auto path) {
             completeTempArchive(path, "ZORVA.)2(");
         },
         2, {{"ARC.ZRV", oldArchive}}},
        {"the new archive renamed over the archive's name, the backup not yet removed", true,
         [](auto path) {
             completeTempArchive(path, "ZORVA.)2(");
             // The rename comes first and the state is told afterwards: keepTempArchive gives up
             // the temporary name, and archiveReplaced makes the new archive the one that stays.
             // The backup must then be deleted, not renamed back over it.
             if (platform::replaceFile(path("ZORVA.)2("), path("ARC.ZRV")) != platform::Status::ok) std::abort();
             keepTempArchive();
             archiveReplaced();
         },
         2, {{"ARC.ZRV", newArchive}}},
        {"nothing changed: the backup gone again", true,
         [](auto path) {
             makeBackup(path("ARC.ZRV"), path("ZORVA.)1("));
             if (restoreBackup(path("ARC.ZRV")) != platform::Status::ok) std::abort();
         },
         2, {{"ARC.ZRV", oldArchive}}},
        {"the copy from the work directory half done", true,
         [](auto path) {
             enterCopyFromWork(path);
             // The first 8 bytes of the new archive's text. This partial copy must vanish, while
             // the old archive and the complete one in WORK both stay.
             copy.write("the comp", 8);
         },
         3, {{"ARC.ZRV", oldArchive}, {"WORK/ZORVA.)2(", newArchive}}},
        {"the archive's name a link to the new archive in the work directory, the copy half done", true,
         [](auto path) {
             std::filesystem::create_directory(path("WORK"));
             completeTempArchive(path, "WORK/ZORVA.)2(");
             enterCopyPhase();
             platform::FileId link;
             // The link is made under a third name and then moved over ARC.ZRV. The archive's name
             // now leads into WORK, so deleting the archive there would leave a dangling link. The
             // row expects the new bytes under both names, ARC.ZRV being read through the link.
             if (platform::makeSymbolicLink(path("WORK/ZORVA.)2("), path("ZORVA.)3("), link) != platform::Status::ok ||
                 platform::replaceFile(path("ZORVA.)3("), path("ARC.ZRV"), &link) != platform::Status::ok)
                 std::abort();
             archiveReplaced();
             removeBackup();
             claimCopy(path("ZORVA.)2("), copy);
             copy.write("the comp", 8);
         },
         3, {{"ARC.ZRV", newArchive}, {"WORK/ZORVA.)2(", newArchive}}},
        {"the copy complete and in place", true,
         [](auto path) {
             enterCopyFromWork(path);
             writeAndClose(copy, newArchive);
             platform::replaceFile(path("ZORVA.)2("), path("ARC.ZRV"));
             // Ends the phase in which the archive in WORK had to be kept: the error now exits
             // with 2, and that archive is deleted because its copy stands in place.
             leaveCopyPhase();
             archiveReplaced();
         },
         2, {{"ARC.ZRV", newArchive}}},
        {"an extracted file half written beside the old one", false,
         [](auto path) {
             testsupport::writeHostFile(path("OUT.TXT"), "old file");
             // The new bytes go to another file in the same directory, so OUT.TXT keeps its old
             // content until commitBeside puts the finished file in its place.
             if (writeBeside(path(""), path("OUT.TXT"), output) != platform::Status::ok) std::abort();
             output.write("half", 4);
         },
         2, {{"ARC.ZRV", oldArchive}, {"OUT.TXT", "old file"}}},
        {"an extracted file complete and in place", false,
         [](auto path) {
             testsupport::writeHostFile(path("OUT.TXT"), "old file");
             writeBeside(path(""), path("OUT.TXT"), output);
             output.write("new file", 8);
             if (commitBeside(path(""), path("OUT.TXT")) != platform::Status::ok) std::abort();
         },
         2, {{"ARC.ZRV", oldArchive}, {"OUT.TXT", "new file"}}},
        {"the viewer's file claimed", false,
         [](auto path) {
             // A claimed output file is deleted on failure even when its bytes are complete.
             claimOutputFile(path("ZORVA.TMP"), output);
             output.write("members", 7);
         },
         2, {{"ARC.ZRV", oldArchive}}},
    };
    for (const Steps& c : cases) {
        SCOPED_TRACE(c.done);
        // Rows leave different files behind, so the directory is emptied and made again under the
        // same path, with the old archive as the one file to start from.
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directory(dir_.path());
        testsupport::writeHostFile(path("ARC.ZRV"), oldArchive);
        auto interrupted = [&] {
            // The reset comes before the names and the command kind are set, as it would wipe
            // them.
            resetRecords();
            CommandLine.updatingCommand = c.updating;
            CommandLine.archiveName = path("ARC.ZRV");
            c.run([this](const std::string& name) { return path(name); });
            // Reached when the steps return; it plays the interruption that strikes right after
            // the last of them.
            fatalError(errCtrlBreak);
        };
        // Any message will do here: the row is judged by its exit code and by the files left.
        EXPECT_EXIT(interrupted(), testing::ExitedWithCode(c.exitCode), testing::_);
        EXPECT_EQ(files(), c.left);
    }
}

}  // namespace
