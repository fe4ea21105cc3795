// Two runs in one process: what the first run learnt or reported is not the second's.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/names.h"
#include "core/records.h"
#include "driver/start_run.h"
#include "platform/beneath.h"
#include "platform/file.h"
#include "platform/lookup_cache.h"
#include "tests/support/captured_handle.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

class RunStart : public testsupport::InTempDir {
protected:
    void TearDown() override {
        platform::keepLookups(false);  // the other tests look at the host afresh
        resetRecords();
        InTempDir::TearDown();
    }
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A file met twice in one run is reported once; the next run reports it again and fails again.
TEST_F(RunStart, EachRunGivesItsOwnNotices) {
    for (int run = 0; run < 2; ++run) {
        startRun();
        testsupport::CapturedHandle error(2);
        reportSkipped(SkipReason::notAFile, "SUB/PIPE");
        reportSkipped(SkipReason::notAFile, "SUB/PIPE");
        EXPECT_EQ(occurrences(error.bytes(), "'SUB/PIPE'"), 1u) << "run " << run;
        EXPECT_EQ(CommandLine.exitStatus, 1) << "run " << run;
    }
}

// A run keeps what it learnt of a directory; a file made there before the next run is found.
TEST_F(RunStart, EachRunListsDirectoriesAfresh) {
    startRun();
    std::vector<std::string> before;
    ASSERT_EQ(platform::findHostNames("", "NEW.TXT", before), platform::Status::ok);
    EXPECT_TRUE(before.empty());
    testsupport::writeHostFile("NEW.TXT", "made between the runs");
    startRun();
    std::vector<std::string> after;
    ASSERT_EQ(platform::findHostNames("", "NEW.TXT", after), platform::Status::ok);
    EXPECT_EQ(after, std::vector<std::string>{"NEW.TXT"});
}

void writeOutput(const std::string& dosPath) {
    platform::Handle handle = platform::noHandle;
    std::string temporary;
    ASSERT_EQ(platform::createOutput("OUT\\", dosPath, handle, temporary), platform::Status::ok) << dosPath;
    EXPECT_EQ(platform::commitOutput(handle, "OUT\\", dosPath, temporary, std::nullopt), platform::Status::ok)
        << dosPath;
    platform::closeFile(handle);
}

// The directory that a run's output went to, removed and made again before the next run: the
// next run's output lands in the new one, not in the removed one the first run held open.
TEST_F(RunStart, EachRunReachesItsOutputDirectoryAfresh) {
    std::filesystem::create_directory("OUT");
    startRun();
    writeOutput("OUT\\FIRST.TXT");
    ASSERT_TRUE(testsupport::hostExists("OUT/FIRST.TXT"));
    std::filesystem::remove_all("OUT");
    std::filesystem::create_directory("OUT");
    startRun();
    writeOutput("OUT\\SECOND.TXT");
    EXPECT_TRUE(testsupport::hostExists("OUT/SECOND.TXT"));
}

}  // namespace
