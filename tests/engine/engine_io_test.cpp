// The progress tick, the freeze input path, the decoders' output path and the counted copy.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/engine_io.h"
#include "platform/file.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/host_files.h"

namespace {

using enginetest::Bytes;
using enginetest::testCoder;
using enginetest::capturedMarks;

// Tests of tick() alone, with no stream involved. The base fixture resets the coder and empties
// capturedMarks before each test, so a mark found here comes from the test's own ticks.
class Tick : public enginetest::EngineTest {
protected:
    // Ticks every block of a member of blockCount blocks; the blocks that printed a mark.
    std::vector<uint32_t> markedBlocks(uint32_t blockCount, uint32_t startMark = 0) {
        testCoder().ProgressMeter = {0, startMark, blockCount};
        std::vector<uint32_t> marked;
        for (uint32_t block = 0; block < blockCount; ++block) {
            // A mark shows up only as growth of capturedMarks, so the length is compared around
            // each tick. Two marks from one tick would still list the block once, which is why
            // MarkPlacement also checks the captured string.
            const std::size_t before = capturedMarks.size();
            tick(testCoder());
            if (capturedMarks.size() != before) marked.push_back(block);
        }
        return marked;
    }
};

// Up to 64 blocks, each block gets a mark. With 65, mark 63 falls on 63 * 65 / 64 = 62 * 65 / 64 +
// 1 = 63, so block 64 gets none. With 100, mark 2 falls on 200 / 64 = 3, skipping block 2, and
// mark 63 on 6300 / 64 = 98.
TEST_F(Tick, MarkPlacement) {
    auto upTo = [](uint32_t n) {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < n; ++i) v.push_back(i);
        return v;
    };
    struct Case {
        uint32_t blockCount;
        uint32_t startMark;
        std::vector<uint32_t> marks;
    } const cases[] = {
        {1, 0, {0}},
        {2, 0, {0, 1}},
        {64, 0, upTo(64)},
        {65, 0, upTo(64)},
        {100, 0, {0, 1, 3, 4, 6, 7, 9, 10, 12, 14, 15, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 32,
                  34, 35, 37, 39, 40, 42, 43, 45, 46, 48, 50, 51, 53, 54, 56, 57, 59, 60, 62, 64,
                  65, 67, 68, 70, 71, 73, 75, 76, 78, 79, 81, 82, 84, 85, 87, 89, 90, 92, 93, 95,
                  96, 98}},
        {100, neverMark, {}},
        {1, neverMark, {}},
    };
    for (const Case& c : cases) {
        // SetUp runs once per test and not once per case, so the marks of the previous case have
        // to go here.
        capturedMarks.clear();
        EXPECT_EQ(markedBlocks(c.blockCount, c.startMark), c.marks) << "blockCount " << c.blockCount;
        // The length of the string catches a tick that writes more than one mark, which the block
        // list can't show.
        EXPECT_EQ(capturedMarks, std::string(c.marks.size(), ProgressMark));
    }
}

TEST_F(Tick, BeyondSixtyFourBlocksMarkKFallsOnBlockKTimesCountOver64) {
    for (uint32_t blockCount : {65u, 100u, 127u, 1000u, 4097u, 65535u, 65536u, 1048575u}) {
        const std::vector<uint32_t> marks = markedBlocks(blockCount);
        // This must stop the test on a mismatch, because the loop below indexes marks up to 63.
        ASSERT_EQ(marks.size(), 64u) << blockCount;
        // The division rounds down. With 1000 blocks, mark 1 falls on 1000 / 64 = 15 and mark 63
        // on 63000 / 64 = 984.
        for (uint32_t k = 0; k < 64; ++k) EXPECT_EQ(marks[k], uint64_t{k} * blockCount / 64) << blockCount << " mark " << k;
    }
}

TEST_F(Tick, CountsBlocksEvenWithoutMarks) {
    // Seven ticks against a total of 5 show that the count neither depends on marks being due nor
    // stops at the total.
    testCoder().ProgressMeter = {0, neverMark, 5};
    for (int i = 0; i < 7; ++i) tick(testCoder());
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 7u);
    EXPECT_TRUE(capturedMarks.empty());
}

class InputPath : public enginetest::EngineTest {};

// The sizes sit on both sides of the 4096-byte block edge. A partial block costs a full tick, so
// 4097 bytes give 2, and 10000 bytes give 3 (4096 + 4096 + 1808), while an empty input gives none.
TEST_F(InputPath, DeliversEveryByteWithCrcAndOneTickPerBlock) {
    struct Case {
        std::size_t size;
        uint32_t ticks;
    } const cases[] = {{0, 0}, {1, 1}, {4095, 1}, {4096, 1}, {4097, 2}, {8192, 2}, {10000, 3}};
    for (const Case& c : cases) {
        const Bytes data = enginetest::randomBytes(c.size, static_cast<uint32_t>(c.size));
        platform::Stream in;
        enginetest::openScratch("input", data, in);
        // The CRC and frozenSize are compared with this case alone, so each case starts from a
        // fresh record. The input pointer is set after it, since the assignment replaces the whole
        // record.
        testCoder().EngineIo = EngineIoRecord{};
        testCoder().EngineIo.input = &in;
        testCoder().ProgressMeter = {0, neverMark, 0};
        resetInput(testCoder());
        Bytes got;
        // The result stays an int until it is tested: -1 is the end, while a data byte of 0xFF
        // arrives as 255 and must not end the loop.
        for (int b; (b = readInputByte(testCoder())) >= 0;) got.push_back(static_cast<uint8_t>(b));
        EXPECT_EQ(readInputByte(testCoder()), -1) << c.size;  // the end stays the end
        EXPECT_EQ(got, data) << c.size;
        EXPECT_EQ(testCoder().EngineIo.crc, reference::crc16(data)) << c.size;
        EXPECT_EQ(testCoder().EngineIo.frozenSize, c.size);
        EXPECT_EQ(testCoder().ProgressMeter.blocksDone, c.ticks) << c.size;
    }
}

TEST_F(InputPath, FailedReadIsFatalError13WithTheReadingName) {
    // A directory can be opened read-only, but reading from it fails. That gives a real read
    // error, which an empty or short file would not, as that is just the end of input.
    const std::filesystem::path directory = enginetest::scratchPath("a-directory");
    std::filesystem::create_directories(directory);
    platform::Stream in;
    in.attach(::open(directory.c_str(), O_RDONLY));
    testCoder().EngineIo.input = &in;
    // The coder holds a pointer to this string since SetUp, so assigning it is enough. EXPECT_EXIT
    // runs the read in a child process and looks for the name in what the child writes to stderr.
    enginetest::readingName = "INPUT.DAT";
    EXPECT_EXIT(readInputByte(testCoder()), ::testing::ExitedWithCode(2), "INPUT.DAT");
}

class OutputPath : public enginetest::EngineTest {
protected:
    // The coder keeps only a pointer to this stream. As a fixture member it outlives TearDown,
    // which resets the coder.
    platform::Stream out;
    void SetUp() override {
        // The base comes first because it resets the coder's records, which would lose an output
        // set earlier.
        EngineTest::SetUp();
        enginetest::openScratch("output", {}, out);
        testCoder().EngineIo.output = &out;
    }
};

// A block is counted when the byte after it arrives, not when it fills up. So 4096 bytes give no
// tick, byte 4097 gives the first, the rest up to 8192 adds none, and finishOutput counts the
// second. Discarding changes only what reaches the file: CRC and ticks stay the same.
TEST_F(OutputPath, MemberOf8192BytesTicksAtByte4097AndAtTheEnd) {
    for (bool discard : {false, true}) {
        // The scratch file is emptied for each pass. Otherwise the discarding pass, which expects
        // an empty file, would find the 8192 bytes of the pass before.
        enginetest::openScratch("output", {}, out);
        testCoder().discard = discard;
        testCoder().EngineIo.crc = 0;
        testCoder().ProgressMeter = {0, neverMark, 2};
        const Bytes data = enginetest::randomBytes(8192, 3);
        for (std::size_t i = 0; i < 4096; ++i) writeOutputByte(testCoder(), data[i]);
        EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 0u);
        writeOutputByte(testCoder(), data[4096]);
        EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 1u);
        for (std::size_t i = 4097; i < data.size(); ++i) writeOutputByte(testCoder(), data[i]);
        EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 1u);
        finishOutput(testCoder());
        EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 2u);
        EXPECT_EQ(testCoder().EngineIo.crc, reference::crc16(data));
        // The file is read back by its path, so bytes still pending in the stream must be written
        // first.
        ASSERT_TRUE(out.flush());
        EXPECT_EQ(testsupport::readHostBytes(enginetest::scratchPath("output")), discard ? Bytes{} : data);
    }
}

// Written in batches of several blocks, the output still ticks once per 4096 bytes, when the
// byte after a block arrives, and comes out whole.
TEST_F(OutputPath, BatchesKeepTheTicksOfEveryBlock) {
    // Three full batches and a tail of 5000 bytes, so both the batch writes and the final partial
    // write are exercised.
    const Bytes data = enginetest::randomBytes(3 * outputWriteSize + 5000, 4);
    testCoder().ProgressMeter = {0, neverMark, 0};
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Before byte 4096 the count is 4095 / 4096 = 0, and before byte 4097 it is 1. Index 0 is
        // handled apart because i - 1 is unsigned and would wrap to a huge number.
        ASSERT_EQ(testCoder().ProgressMeter.blocksDone, i == 0 ? 0 : (i - 1) / 4096) << "before byte " << i;
        writeOutputByte(testCoder(), data[i]);
    }
    finishOutput(testCoder());
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, (data.size() + 4095) / 4096);
    EXPECT_EQ(testCoder().EngineIo.crc, reference::crc16(data));
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(testsupport::readHostBytes(enginetest::scratchPath("output")), data);
}

TEST_F(OutputPath, EmptyMemberNeitherTicksNorWrites) {
    // The next mark is 0 and not neverMark, so a stray tick could show up as a mark as well as in
    // the count.
    testCoder().ProgressMeter = {0, 0, 0};
    finishOutput(testCoder());
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 0u);
    EXPECT_EQ(testCoder().EngineIo.crc, 0);
    EXPECT_TRUE(capturedMarks.empty());
}

TEST_F(OutputPath, ConsecutiveMembersStartWithAnEmptyBlock) {
    const Bytes first = enginetest::randomBytes(5000, 1), second = enginetest::randomBytes(300, 2);
    for (uint8_t b : first) writeOutputByte(testCoder(), b);
    finishOutput(testCoder());
    // The CRC is taken after finishOutput, since the first member ends in a partial block of 5000
    // - 4096 = 904 bytes.
    const uint16_t firstCrc = testCoder().EngineIo.crc;
    // The caller clears the CRC between members; the meter runs on.
    testCoder().EngineIo.crc = 0;
    for (uint8_t b : second) writeOutputByte(testCoder(), b);
    finishOutput(testCoder());
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(firstCrc, reference::crc16(first));
    EXPECT_EQ(testCoder().EngineIo.crc, reference::crc16(second));
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(testsupport::readHostBytes(enginetest::scratchPath("output")), both);
    // 5000 bytes make 2 ticks and 300 bytes make 1. Had the second member continued the first
    // one's partial block, 5300 bytes would have made only 2.
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 3u);
}

TEST_F(OutputPath, FailedWriteIsFatalError14WithTheWritingName) {
    platform::Stream full;
    // This device opens normally but fails each write with "no space left", so the error appears
    // only when bytes really go out.
    full.attach(::open("/dev/full", O_WRONLY));
    testCoder().EngineIo.output = &full;
    enginetest::writingName = "TARGET.DAT";
    // The blocks go out when a batch of them is full, and the rest when the member ends.
    auto writeBlocks = [](std::size_t count, bool finish) {
        for (std::size_t i = 0; i < count; ++i) writeOutputByte(testCoder(), 0x55);
        if (finish) finishOutput(testCoder());
    };
    // One byte more than a batch forces the write with no finishOutput call.
    EXPECT_EXIT(writeBlocks(outputWriteSize + 1, false), ::testing::ExitedWithCode(2), "TARGET.DAT");
    // Here the end of the member has to push out what is pending and report the failure.
    EXPECT_EXIT(writeBlocks(8193, true), ::testing::ExitedWithCode(2), "TARGET.DAT");
}

// On a terminal each byte goes out at once, the CRC taken per byte, with no block and no tick.
TEST_F(OutputPath, ConsoleTakesBytesOneByOneWithoutTicks) {
    // Runs only in the child process of EXPECT_EXIT, so replacing descriptor 1 leaves the test
    // program's own output alone. Exit code 3 means that no pseudo-terminal could be set up, 1
    // that the CRC, the tick count or the marks were wrong, and 0 that all were right.
    auto onTerminal = [] {
        // O_NOCTTY keeps the terminal from becoming the controlling one of the process. The master
        // end stays open, as writes to the slave fail once it is closed.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::exit(3);
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0 || ::dup2(slave, 1) < 0) std::exit(3);
        // Taken after dup2, when descriptor 1 already is the terminal.
        platform::Stream& terminal = platform::Stream::standardOutput();
        testCoder().EngineIo.output = &terminal;
        testCoder().ProgressMeter = {0, 0, 2};
        const Bytes data = enginetest::textLike(5000, 9);
        for (uint8_t b : data) writeOutputByte(testCoder(), b);
        finishOutput(testCoder());
        terminal.flush();
        const bool right = testCoder().EngineIo.crc == reference::crc16(data) &&
                           testCoder().ProgressMeter.blocksDone == 0 && enginetest::capturedMarks.empty();
        std::exit(right ? 0 : 1);
    };
    EXPECT_EXIT(onTerminal(), ::testing::ExitedWithCode(0), "");
}

class CopyWithCrc : public enginetest::EngineTest {};

// A count of zero returns before the cut that other copies make: the destination keeps its 100
// bytes although its position is 10, and neither stream moves. Only the stale CRC is cleared.
TEST_F(CopyWithCrc, CountZeroOnlyClearsTheCrc) {
    platform::Stream source, destination;
    enginetest::openScratch("source", enginetest::randomBytes(100, 1), source);
    enginetest::openScratch("destination", enginetest::randomBytes(100, 2), destination);
    ASSERT_TRUE(destination.seek(10));
    ASSERT_EQ(source.getByte() >= 0, true);
    testCoder().EngineIo.crc = 0x1234;
    testCoder().EngineIo.crcCopy = true;
    copyWithCrc(testCoder(), source, destination, 0);
    EXPECT_EQ(testCoder().EngineIo.crc, 0);
    EXPECT_EQ(destination.tell(), 10);
    EXPECT_EQ(source.tell(), 1);
    EXPECT_EQ(std::filesystem::file_size(enginetest::scratchPath("destination")), 100u);
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 0u);
}

// The copy starts at the streams' logical positions (read-ahead not counted, pending output
// written first), cuts the destination after the data and leaves both streams re-seated.
TEST_F(CopyWithCrc, CopiesBetweenLogicalPositionsAndCutsTheRest) {
    // 7 bytes skipped, 100000 copied and 3 left over, so there is still a byte to read at position
    // 100007 after the copy.
    const Bytes sourceData = enginetest::randomBytes(100010, 5);
    for (bool crcCopy : {true, false}) {
        platform::Stream source, destination;
        enginetest::openScratch("source", sourceData, source);
        // Longer than the result, so a missing cut would leave old bytes after the copied ones.
        // The final file has 5 + 100000 + 1 = 100006 bytes.
        enginetest::openScratch("destination", enginetest::randomBytes(150000, 6), destination);
        for (int i = 0; i < 7; ++i) source.getByte();
        ASSERT_TRUE(destination.write("HEAD!", 5));
        testCoder().EngineIo.crc = 0x1234;
        testCoder().EngineIo.crcCopy = crcCopy;
        testCoder().ProgressMeter = {0, neverMark, 25};
        copyWithCrc(testCoder(), source, destination, 100000);

        const Bytes copied(sourceData.begin() + 7, sourceData.begin() + 100007);
        EXPECT_EQ(testCoder().EngineIo.crc, crcCopy ? reference::crc16(copied) : 0);
        // 100000 / 4096 is 24.4, so the last partial block makes 25 ticks. Without crcCopy there
        // are no ticks, and the CRC ends as 0 and not as the stale 0x1234.
        EXPECT_EQ(testCoder().ProgressMeter.blocksDone, crcCopy ? 25u : 0u);
        EXPECT_EQ(source.tell(), 100007);
        EXPECT_EQ(source.getByte(), sourceData[100007]);
        EXPECT_EQ(destination.tell(), 100005);
        ASSERT_TRUE(destination.write("!", 1));
        ASSERT_TRUE(destination.close());
        Bytes expected = {'H', 'E', 'A', 'D', '!'};
        expected.insert(expected.end(), copied.begin(), copied.end());
        expected.push_back('!');
        EXPECT_EQ(testsupport::readHostBytes(enginetest::scratchPath("destination")), expected) << crcCopy;
    }
}

// 100000 bytes split into 2 * 40960 = 81920 and a rest of 18080, the same with and without the
// CRC.
TEST_F(CopyWithCrc, ChunksOf40960IntoAnythingButStandardOutput) {
    struct Case {
        bool crcCopy;
        std::vector<std::size_t> chunks;
    } const cases[] = {
        {false, {40960, 40960, 18080}},
        {true, {40960, 40960, 18080}},
    };
    const Bytes data = enginetest::randomBytes(100000, 8);
    for (const Case& c : cases) {
        // A packet socket keeps each write apart, so the reader sees the chunks.
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
        // Nothing reads until the copy has returned, so the socket must hold all chunks at once.
        // With too small a send buffer the copy would block for good.
        const int room = 1 << 20;
        ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        platform::Stream source, destination;
        enginetest::openScratch("source", data, source);
        destination.attach(ends[0]);
        testCoder().EngineIo.crcCopy = c.crcCopy;
        copyWithCrc(testCoder(), source, destination, 100000);
        // Closing the sending end makes recv return 0 after the last packet, which ends the loop
        // below.
        destination.close();
        std::vector<std::size_t> chunks;
        Bytes received;
        // Larger than a chunk, because a packet that doesn't fit the buffer is cut short and its
        // rest is lost.
        std::vector<uint8_t> packet(65536);
        for (long n; (n = ::recv(ends[1], packet.data(), packet.size(), 0)) > 0;) {
            chunks.push_back(static_cast<std::size_t>(n));
            received.insert(received.end(), packet.begin(), packet.begin() + n);
        }
        ::close(ends[1]);
        EXPECT_EQ(chunks, c.chunks) << c.crcCopy;
        EXPECT_EQ(received, data);
    }
}

// 9000 bytes are 2 full blocks and 808 bytes, so 3 ticks. The destination is still cut at its
// position, from 1000 bytes to 10, though nothing is written to it.
TEST_F(CopyWithCrc, TestOnlyReadsAndCountsButWritesNothingAndStillCuts) {
    platform::Stream source, destination;
    const Bytes data = enginetest::randomBytes(9000, 11);
    enginetest::openScratch("source", data, source);
    enginetest::openScratch("destination", enginetest::randomBytes(1000, 12), destination);
    ASSERT_TRUE(destination.seek(10));
    testCoder().discard = 1;
    testCoder().EngineIo.crcCopy = true;
    testCoder().ProgressMeter = {0, neverMark, 3};
    copyWithCrc(testCoder(), source, destination, 9000);
    EXPECT_EQ(testCoder().EngineIo.crc, reference::crc16(data));
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 3u);
    EXPECT_EQ(source.tell(), 9000);
    EXPECT_EQ(std::filesystem::file_size(enginetest::scratchPath("destination")), 10u);
}

TEST_F(CopyWithCrc, ShortSourceIsFatalError13) {
    platform::Stream source, destination;
    enginetest::openScratch("source", enginetest::randomBytes(500, 1), source);
    enginetest::openScratch("destination", {}, destination);
    enginetest::readingName = "SHORT.DAT";
    // One byte more than the source holds: running out early counts as a read failure and quotes
    // the reading name.
    EXPECT_EXIT(copyWithCrc(testCoder(), source, destination, 501), ::testing::ExitedWithCode(2), "SHORT.DAT");
}

TEST_F(CopyWithCrc, FailedWriteIsFatalError14) {
    platform::Stream source, full;
    // The source holds all 500 bytes asked for, so only the write can fail.
    enginetest::openScratch("source", enginetest::randomBytes(500, 1), source);
    full.attach(::open("/dev/full", O_WRONLY));
    enginetest::writingName = "FULL.DAT";
    EXPECT_EXIT(copyWithCrc(testCoder(), source, full, 500), ::testing::ExitedWithCode(2), "FULL.DAT");
}

}  // namespace
