// The copy of a range of one file into another.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Handle;
using platform::Status;
using testsupport::readHostFile;
using testsupport::writeHostFile;

// Opens a 20-byte source for reading and a 10-byte destination for both directions. The source
// stands at 3, an offset no test copies from, so a copy that used or moved the source's own
// position would show.
class RangeCopyTest : public testsupport::InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        writeHostFile("source", "0123456789abcdefghij");
        writeHostFile("destination", "ABCDEFGHIJ");
        source_ = ::open("source", O_RDONLY);
        destination_ = ::open("destination", O_RDWR);
        ASSERT_GE(source_, 0);
        ASSERT_GE(destination_, 0);
        ::lseek(source_, 3, SEEK_SET);
    }
    void TearDown() override {
        ::close(source_);
        ::close(destination_);
    }
    Handle source_ = -1;
    Handle destination_ = -1;
};

TEST_F(RangeCopyTest, CopiesTheRangeToTheDestinationsPositionAndMovesOnlyThat) {
    ::lseek(destination_, 8, SEEK_SET);
    int64_t copied = -1;
    // Source offsets 10 to 15 hold "abcdef". Written at 8, they replace "IJ" and lengthen the
    // destination from 10 to 14 bytes.
    EXPECT_EQ(platform::copyFileRange(source_, 10, destination_, 6, copied), Status::ok);
    EXPECT_EQ(copied, 6);
    EXPECT_EQ(readHostFile("destination"), "ABCDEFGHabcdef");
    EXPECT_EQ(::lseek(source_, 0, SEEK_CUR), 3);
    EXPECT_EQ(::lseek(destination_, 0, SEEK_CUR), 14);
}

TEST_F(RangeCopyTest, ASourceThatEndsFirstGivesWhatItHas) {
    ::lseek(destination_, 10, SEEK_SET);
    int64_t copied = -1;
    // The range would run to 116 but the source ends at 20, so four bytes arrive. The status is
    // still ok: a caller learns of a short copy from the count alone.
    EXPECT_EQ(platform::copyFileRange(source_, 16, destination_, 100, copied), Status::ok);
    EXPECT_EQ(copied, 4);
    EXPECT_EQ(readHostFile("destination"), "ABCDEFGHIJghij");
}

TEST_F(RangeCopyTest, ADestinationNotOpenForWritingFails) {
    const Handle readOnly = ::open("destination", O_RDONLY);
    int64_t copied = -1;
    EXPECT_NE(platform::copyFileRange(source_, 0, readOnly, 5, copied), Status::ok);
    // The count is set on failure too: the -1 from before the call must become 0.
    EXPECT_EQ(copied, 0);
    ::close(readOnly);
    EXPECT_EQ(readHostFile("destination"), "ABCDEFGHIJ");
}

}  // namespace
