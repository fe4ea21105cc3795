// The fatal-error clean-up: what it prints, what it deletes or renames back, its exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/messages.h"
#include "core/records.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "tests/support/captured_handle.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

// The failing code runs in a forked child, so its changes to CommandLine and FileState never reach
// the test, while its work on the disk does. The checks on files afterwards rely on that fork: a
// child started afresh would make a dir_ of its own.
class FatalErrorCleanUp : public testing::Test {
protected:
    void SetUp() override { resetRecords(); }

    std::string path(const char* name) const { return dir_.file(name); }
    void make(const char* name) const { testsupport::writeHostFile(path(name), "data"); }
    bool exists(const char* name) const { return testsupport::hostExists(path(name)); }
    // The message texts are in code page 866, while these tests expect the error output in the
    // host's encoding.
    static std::string onHost(const std::string& cp866) { return platform::toHostText(cp866); }

    testsupport::TempDir dir_;
};

TEST_F(FatalErrorCleanUp, ReadingCommandDeletesTheHalfWrittenOutput) {
    make("OUT.TXT");
    const std::string expected = onHost(std::string("\n") + FatalError[errCannotWrite] + " : 'OUT.TXT'\n");
    auto raiseIt = [&] {
        // With this false, memberStream and outputName stand for a file being written, which a
        // failure must delete. The next test fills the same two fields with a file being read.
        CommandLine.updatingCommand = false;
        // FileState holds a pointer to the stream, so the stream must live for as long as the
        // clean-up may use it.
        static platform::Stream member;
        platform::Stream::open(path("OUT.TXT"), platform::OpenMode::readWrite, member);
        FileState.memberStream = &member;
        FileState.outputName = path("OUT.TXT");
        fatalError(errCannotWrite, "OUT.TXT");
    };
    EXPECT_EXIT(raiseIt(),
        testing::ExitedWithCode(2), testing::Eq(expected));
    EXPECT_FALSE(exists("OUT.TXT"));
}

TEST_F(FatalErrorCleanUp, UpdatingCommandRestoresTheArchiveAndRemovesTheTemporary) {
    // ARC.ZRV is not made here: the old archive exists under its backup name alone, so finding
    // ARC.ZRV afterwards shows that the backup was renamed back.
    make("ZORVA.)1(");
    make("ZORVA.)2(");
    make("FILE.C");
    auto raiseIt = [&] {
        CommandLine.updatingCommand = true;
        CommandLine.archiveName = path("ARC.ZRV");
        static platform::Stream backup, temp, member;
        platform::Stream::open(path("ZORVA.)1("), platform::OpenMode::read, backup);
        platform::Stream::open(path("ZORVA.)2("), platform::OpenMode::readWrite, temp);
        platform::Stream::open(path("FILE.C"), platform::OpenMode::read, member);
        FileState.archiveStream = &backup;
        FileState.backupName = path("ZORVA.)1(");
        FileState.tempArchiveStream = &temp;
        FileState.tempArchiveName = path("ZORVA.)2(");
        FileState.memberStream = &member;
        FileState.outputName = path("FILE.C");
        fatalError(errCtrlBreak);
    };
    EXPECT_EXIT(raiseIt(),
        testing::ExitedWithCode(2), testing::Eq(onHost(std::string("\n") + FatalError[errCtrlBreak] + "\n")));
    EXPECT_TRUE(exists("ARC.ZRV"));
    EXPECT_FALSE(exists("ZORVA.)1("));
    EXPECT_FALSE(exists("ZORVA.)2("));
    EXPECT_TRUE(exists("FILE.C")) << "an updating command never deletes the file it reads";
}

TEST_F(FatalErrorCleanUp, FailureWhileCopyingKeepsTheNewArchiveInTheWorkDirectory) {
    make("ARC.ZRV");
    make("ZORVA.)2(");
    // The notice on the failed copy comes first, then a blank line, then the error itself.
    const std::string expected = onHost(std::string("\n") + FatalError[textCopyFailed] + "\n\n" +
                                        FatalError[errCannotWrite] + " : 'ARC.ZRV'\n");
    auto raiseIt = [&] {
        CommandLine.updatingCommand = true;
        CommandLine.archiveName = path("ARC.ZRV");
        static platform::Stream archive, temp;
        platform::Stream::open(path("ARC.ZRV"), platform::OpenMode::readWrite, archive);
        platform::Stream::open(path("ZORVA.)2("), platform::OpenMode::read, temp);
        FileState.archiveStream = &archive;
        // The copy is written straight to the archive's own name here, so the name to delete and
        // the archive's name are the same.
        FileState.copyName = path("ARC.ZRV");
        FileState.backupName = path("ZORVA.)1(");
        FileState.tempArchiveStream = &temp;
        FileState.tempArchiveName = path("ZORVA.)2(");
        // This flag turns the outcome round: the temporary archive is kept, being the one complete
        // copy, and the exit code is 3 instead of 2.
        FileState.copyingToArchive = true;
        fatalError(errCannotWrite, "ARC.ZRV");
    };
    EXPECT_EXIT(raiseIt(),
        testing::ExitedWithCode(3), testing::Eq(expected));
    EXPECT_FALSE(exists("ARC.ZRV")) << "the half-copied archive is deleted";
    EXPECT_TRUE(exists("ZORVA.)2(")) << "the new archive stays where it was made";
}

TEST_F(FatalErrorCleanUp, ClearedTemporaryStaysOnDisk) {
    make("ZORVA.)2(");
    auto raiseIt = [&] {
        CommandLine.updatingCommand = true;
        // The name is set but no stream, unlike in the update test above. The clean-up then leaves
        // the file and says so.
        FileState.tempArchiveName = path("ZORVA.)2(");
        fatalError(errTargetDiskFull, "ZORVA.)2(");
    };
    EXPECT_EXIT(raiseIt(),
        testing::ExitedWithCode(2), testing::HasSubstr("Terminate and left temporary : 'ZORVA.)2('\n"));
    EXPECT_TRUE(exists("ZORVA.)2("));
}

// Where a caller catches failures, the same clean-up ends in a FatalFailure and the process
// goes on: the half-written output is gone, the copy phase's exit code is 3 as at an exit.
TEST_F(FatalErrorCleanUp, ACaughtFailureIsAValueAfterTheSameCleanUp) {
    make("OUT.TXT");
    // A local stream will do, as the process goes on and the object outlives the failure.
    platform::Stream member;
    platform::Stream::open(path("OUT.TXT"), platform::OpenMode::readWrite, member);
    FileState.memberStream = &member;
    FileState.outputName = path("OUT.TXT");
    // While this object lives, a fatal error throws instead of ending the process. It covers the
    // second failure below too.
    const CatchingFailures catching;
    try {
        fatalError(errCannotWrite, "OUT.TXT");
    } catch (const FatalFailure& failure) {
        EXPECT_EQ(failure.number, errCannotWrite);
        EXPECT_EQ(failure.name, "OUT.TXT");
        EXPECT_EQ(failure.exitCode, 2);
    }
    EXPECT_FALSE(exists("OUT.TXT"));

    // The records still name the stream and output of the first failure; the second must start
    // without them.
    resetRecords();
    make("ZORVA.)2(");
    FileState.tempArchiveName = path("ZORVA.)2(");
    FileState.copyingToArchive = true;
    try {
        fatalMessage("no number", "ARC.ZRV");
    } catch (const FatalFailure& failure) {
        // A message given as text has no number in the table, which -1 stands for. The exit code 3
        // comes from copyingToArchive alone.
        EXPECT_EQ(failure.number, -1);
        EXPECT_EQ(failure.exitCode, 3);
    }
    EXPECT_TRUE(exists("ZORVA.)2("));
}

// askYesNo with keys on standard input (a pipe that ends after them); what it echoes goes to
// echoed.
char answerFrom(const std::string& keys, std::string& echoed) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    // A few bytes fit in the pipe's buffer, so the write does not wait for a reader.
    EXPECT_EQ(write(pipeEnds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    // Closed before askYesNo reads: with a write end still open, a read past the last key would
    // block instead of reporting the end of input.
    close(pipeEnds[1]);
    // Keeps the real standard input so that it can be put back after the question.
    const int savedInput = dup(0);
    dup2(pipeEnds[0], 0);
    testsupport::CapturedHandle err(2);
    const char answer = askYesNo();
    echoed = err.bytes();
    dup2(savedInput, 0);
    close(savedInput);
    close(pipeEnds[0]);
    return answer;
}

TEST(AskYesNo, IgnoresOtherKeysAndEchoesTheUpperCaseAnswer) {
    const std::string noAnswer = platform::toHostText(std::string(textOf(textNoAnswer)) + "\n");
    const struct {
        const char* keys;
        char answer;
        // For "abc n" the letters a, b, c and the blank are passed over and n answers. For "zzz"
        // nothing answers before the input ends, which counts as N, prints the notice and sets the
        // exit status to 1.
        bool inputEnded;
    } cases[] = {{"y", 'Y', false}, {"abc n", 'N', false}, {"\n\rxY", 'Y', false}, {"", 'N', true}, {"zzz", 'N', true}};
    for (const auto& c : cases) {
        // Needed in each round: the notice comes once in a run and the exit status stays set, so a
        // row whose input ended would change the rows after it.
        resetRecords();
        std::string echoed;
        EXPECT_EQ(answerFrom(c.keys, echoed), c.answer) << c.keys;
        // The keys passed over are not echoed, so "abc n" gives just N and a line end.
        EXPECT_EQ(echoed, std::string(1, c.answer) + "\n" + (c.inputEnded ? noAnswer : "")) << c.keys;
        EXPECT_EQ(CommandLine.exitStatus, c.inputEnded ? 1 : 0) << c.keys;
    }
}

TEST(AskYesNo, SaysOnceInTheRunThatTheInputEnded) {
    // One reset for all three questions, which makes them a single run.
    resetRecords();
    std::string first, second, answered;
    answerFrom("", first);
    answerFrom("", second);
    EXPECT_EQ(answerFrom("y", answered), 'Y');
    EXPECT_THAT(first, testing::StartsWith("N\n"));
    // More than the two bytes of "N\n", so the notice followed; the second time those two bytes
    // are all there is.
    EXPECT_GT(first.size(), 2u);
    EXPECT_EQ(second, "N\n");
    EXPECT_EQ(answered, "Y\n");
    EXPECT_EQ(CommandLine.exitStatus, 1);  // a later answer does not undo it
}

}  // namespace
