// The progress line: label, placeholders, the marks the engine's ticks write, and "\r  ".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/records.h"
#include "engine/engine_io.h"
#include "ahead/command_coder.h"
#include "ops/progress.h"
#include "platform/codepage.h"
#include "tests/support/captured_handle.h"

namespace {

// The line is drawn for the command being run: each test runs as one.
class ProgressLine : public testing::Test {
private:
    const CommandCoder coder_;
};

// The error-stream bytes of one member of the given size, ticked once per 4096-byte block.
std::string barOf(uint32_t size, const char* label) {
    testsupport::CapturedHandle err(2);
    startProgress(size, label);
    const uint32_t blocks = static_cast<uint32_t>((uint64_t{size} + 4095) / 4096);
    for (uint32_t i = 0; i < blocks; ++i) tick(commandCoder());
    closeProgress();
    return err.text();
}

TEST_F(ProgressLine, PlaceholdersAndMarks) {
    const std::string label = "Плавим  "_cp866;
    const struct {
        uint32_t size;
        std::size_t marks;
    } cases[] = {{0, 0}, {1, 1}, {4096, 1}, {4097, 2}, {64 * 4096, 64}, {65 * 4096, 64}, {100 * 4096, 64},
                 {1000 * 4096 - 5, 64}};
    for (const auto& c : cases) {
        resetRecords();
        const std::string expected = "\n  " + label + " :  " + std::string(c.marks, '\xB0') + "\r  " + label + " :  " +
                                     std::string(c.marks, '\xDB') + "\r  ";
        EXPECT_EQ(barOf(c.size, label.c_str()), expected) << c.size;
    }
}

TEST_F(ProgressLine, MarksSpreadOverMoreThan64Blocks) {
    resetRecords();
    testsupport::CapturedHandle err(2);
    startProgress(100 * 4096, "X");
    std::string marksAt;
    for (int block = 0; block < 100; ++block) {
        const uint32_t before = commandCoder().ProgressMeter.blocksDone;
        const bool due = before >= commandCoder().ProgressMeter.nextMark;
        tick(commandCoder());
        if (due) marksAt += std::to_string(block) + " ";
    }
    err.text();
    EXPECT_EQ(marksAt.substr(0, 20), "0 1 3 4 6 7 9 10 12 ");
    EXPECT_EQ(std::count(marksAt.begin(), marksAt.end(), ' '), 64);
}

TEST_F(ProgressLine, SwitchNDrawsNothing) {
    resetRecords();
    SwitchFlags.flagN = 1;
    EXPECT_EQ(barOf(50 * 4096, "X"), "");
    EXPECT_EQ(commandCoder().ProgressMeter.nextMark, neverMark);
}

}  // namespace
