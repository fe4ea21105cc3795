// The buffered stream layer: reads, writes and seeks mixed on one stream, hand-overs to the
// raw handle, changes to pending output, unbuffered streams and failed writes.
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::OpenMode;
using platform::Status;
using platform::Stream;
using testsupport::readHostFile;
using testsupport::writeHostFile;

// Bytes that tell their own offset (modulo a prime, so no period matches the buffer size).
std::string numberedBytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// The value getByte() gives for an offset in numberedBytes(): 0 to 250, so it can't be mistaken
// for the -1 of an end or failure. Offset 4096 gives 80 where offset 0 gives 0, so a byte taken
// from the wrong buffer load shows.
int byteAtOffset(int64_t offset) { return static_cast<int>(offset % 251); }

std::string readString(Stream& stream, std::size_t count) {
    std::string bytes(count, '\0');
    // Cut to the count actually read, so comparing the string checks the length of a short read as
    // well as its bytes.
    bytes.resize(stream.read(bytes.data(), count));
    return bytes;
}

// Asks the file system by path, so bytes still waiting in a stream's buffer are not counted. Gives
// -1 if the file can't be examined.
long hostSize(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// Gives each test an empty current directory. The tests look at a stream from two sides: tell()
// and reads show the logical position, pending bytes included, while readHostFile() shows what has
// reached the file. That is why a flush or close comes before a check of written contents.
class StreamTest : public testsupport::InTempDir {};

TEST_F(StreamTest, WriteThenReadBackThroughTheSameStream) {
    Stream stream;
    ASSERT_EQ(Stream::open("RW.BIN", OpenMode::createReadWrite, stream), Status::ok);
    ASSERT_TRUE(stream.write("hello world", 11));
    EXPECT_EQ(stream.tell(), 11);
    ASSERT_TRUE(stream.seek(0));
    EXPECT_EQ(readString(stream, 5), "hello");
    EXPECT_EQ(stream.tell(), 5);
    // The read-ahead may have taken the handle to the end at 11 already, but these bytes belong at
    // the logical position 5, over " wo".
    ASSERT_TRUE(stream.write("XYZ", 3)) << "a write after reading goes where reading stopped";
    EXPECT_EQ(stream.tell(), 8);
    EXPECT_EQ(stream.getByte(), 'r') << "a read after writing continues behind the written bytes";
    ASSERT_TRUE(stream.seek(0));
    // Asking for 100 bytes gives the 11 there are; the next getByte() then meets the end.
    EXPECT_EQ(readString(stream, 100), "helloXYZrld");
    EXPECT_EQ(stream.getByte(), -1);
    EXPECT_FALSE(stream.readFailed()) << "the end of the file is no failure";
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(readHostFile("RW.BIN"), "helloXYZrld");
}

TEST_F(StreamTest, SeeksInsideAndOutsideTheReadAhead) {
    writeHostFile("n.bin", numberedBytes(3 * Stream::defaultBufferSize));
    Stream stream;
    // The host file is n.bin: opening finds an existing name whatever its case.
    ASSERT_EQ(Stream::open("N.BIN", OpenMode::readWrite, stream), Status::ok);
    ASSERT_EQ(stream.getByte(), 0);  // fills the read-ahead
    // With a buffer of 4096 bytes, 4095 and 4096 lie on either side of the first load's edge, 9000
    // to 8999 is a single step back, and 12287 is the file's last byte.
    const int64_t targets[] = {100, 0, 4095, 4096, 9000, 8999, 1, 12287};
    for (const int64_t target : targets) {
        ASSERT_TRUE(stream.seek(target)) << target;
        EXPECT_EQ(stream.tell(), target);
        EXPECT_EQ(stream.getByte(), byteAtOffset(target)) << "after seek to " << target;
        EXPECT_EQ(stream.tell(), target + 1);
    }
    // The last target left the position at 12288, the end, so this goes to 12286 and two bytes
    // remain.
    ASSERT_TRUE(stream.seekBy(-2));
    EXPECT_EQ(stream.getByte(), byteAtOffset(12286));
    EXPECT_EQ(stream.getByte(), byteAtOffset(12287));
    EXPECT_EQ(stream.getByte(), -1);

    // A write at a position inside the read-ahead lands exactly there.
    ASSERT_TRUE(stream.seek(0));
    ASSERT_EQ(stream.getByte(), 0);
    ASSERT_TRUE(stream.seek(2000));
    // The seek may have moved only inside the read-ahead, with the handle much further on. The
    // byte must still replace offset 2000, and reading must go on at 2001.
    ASSERT_TRUE(stream.putByte('!'));
    EXPECT_EQ(stream.getByte(), byteAtOffset(2001));
    EXPECT_EQ(stream.size(), 3 * static_cast<int64_t>(Stream::defaultBufferSize));
    EXPECT_EQ(stream.tell(), 2002) << "size keeps the position";
    ASSERT_TRUE(stream.close());
    std::string expected = numberedBytes(3 * Stream::defaultBufferSize);
    expected[2000] = '!';
    EXPECT_EQ(readHostFile("n.bin"), expected);
}

TEST_F(StreamTest, ASeekAfterAReadPastTheBufferFindsTheFilesOwnBytes) {
    // A large read goes around the buffer; what the buffer held before must not answer a seek
    // back into the range that read covered.
    writeHostFile("n.bin", numberedBytes(4 * Stream::defaultBufferSize));
    Stream stream;
    ASSERT_EQ(Stream::open("N.BIN", OpenMode::read, stream), Status::ok);
    ASSERT_EQ(stream.getByte(), 0);  // fills the read-ahead with offsets 0..4095
    std::string large(2 * Stream::defaultBufferSize, '\0');
    // The read starts at 1 and ends at 8193. If the old 4096 bytes were taken for the ones just
    // before that position, they would seem to cover 4097 to 8192, which holds the first three
    // targets. Offset 8192 would then give 79, the byte of offset 4095, instead of 160.
    ASSERT_EQ(stream.read(large.data(), large.size()), large.size());
    const int64_t end = stream.tell();
    for (const int64_t target : {end - 1, end - 100, end - 4095, int64_t{1}}) {
        ASSERT_TRUE(stream.seek(target)) << target;
        EXPECT_EQ(stream.getByte(), byteAtOffset(target)) << "after seek to " << target;
    }
}

TEST_F(StreamTest, ManyPutBytesAndLargeWritesArriveInOrder) {
    Stream stream;
    ASSERT_EQ(Stream::open("P.BIN", OpenMode::createWrite, stream), Status::ok);
    const std::string bytes = numberedBytes(10000);
    // 5000 single bytes are more than the buffer holds, so part of them goes out during the loop.
    // What still waits at its end has to go out ahead of the large write below.
    for (std::size_t i = 0; i < 5000; ++i) ASSERT_TRUE(stream.putByte(static_cast<uint8_t>(bytes[i])));
    ASSERT_TRUE(stream.write(bytes.data() + 5000, 5000)) << "larger than the buffer, after pending bytes";
    EXPECT_EQ(stream.tell(), 10000);
    ASSERT_TRUE(stream.close());
    EXPECT_EQ(readHostFile("P.BIN"), bytes);
}

TEST_F(StreamTest, SyncFileHandsThePositionToTheHandleAndReseatTakesItBack) {
    Stream stream;
    ASSERT_EQ(Stream::open("H.BIN", OpenMode::createReadWrite, stream), Status::ok);
    ASSERT_TRUE(stream.write("abc", 3));
    // Must come before the handle is used directly: it writes "abc" out and leaves the handle at
    // 3. Without it "def" would reach the file ahead of the pending bytes.
    ASSERT_TRUE(stream.syncFile());
    std::size_t written = 0;
    ASSERT_EQ(platform::writeFile(stream.handle(), "def", 3, written), Status::ok);
    // The stream can't know that the handle moved from 3 to 6 until it takes the position over
    // here; then "g" lands behind "def".
    stream.reseat();
    EXPECT_EQ(stream.tell(), 6);
    ASSERT_TRUE(stream.write("g", 1));
    ASSERT_TRUE(stream.flush());
    EXPECT_EQ(readHostFile("H.BIN"), "abcdefg");

    // Reading: the read-ahead is dropped, the handle stands at the logical position.
    ASSERT_TRUE(stream.seek(1));
    ASSERT_EQ(stream.getByte(), 'b');
    // The logical position is 2, though the read-ahead may have taken the handle further. The
    // handle has to go back to 2 for the raw read to get "cd".
    ASSERT_TRUE(stream.syncFile());
    char raw[2] = {};
    ASSERT_EQ(platform::readFile(stream.handle(), raw, 2), 2);
    EXPECT_EQ(std::string(raw, 2), "cd");
    stream.reseat();
    EXPECT_EQ(stream.tell(), 4);
    EXPECT_EQ(stream.getByte(), 'e');
}

TEST_F(StreamTest, PendingOutputIsChangedOnlyWhileAllOfItIsInTheBuffer) {
    Stream stream;
    ASSERT_EQ(Stream::open("R.BIN", OpenMode::createReadWrite, stream), Status::ok);
    ASSERT_TRUE(stream.write("header", 6));
    ASSERT_TRUE(stream.write("packed", 6));
    // All twelve bytes are pending here, so the first six can be replaced in place. Dropping from
    // 6 then discards "packed" and moves the position back from 12 to 6, where "xy" goes.
    EXPECT_TRUE(stream.rewritePending(0, "HEADER", 6));
    EXPECT_TRUE(stream.dropPendingFrom(6));
    EXPECT_EQ(stream.tell(), 6);
    ASSERT_TRUE(stream.write("xy", 2));
    ASSERT_TRUE(stream.flush());
    EXPECT_EQ(readHostFile("R.BIN"), "HEADERxy");

    // "xy" is on the disk now and "abc" waits behind it, at 8 to 11.
    ASSERT_TRUE(stream.write("abc", 3));
    const struct {
        int64_t position;
        // Pending output covers 8 up to, but not including, 11. 7+2 begins in bytes already
        // written, 8+3 fits exactly, 9+3 would end at 12, and an empty change at the very end is
        // accepted.
        std::size_t count;
        bool inBuffer;
    } rewrites[] = {{7, 2, false}, {8, 3, true}, {9, 3, false}, {11, 0, true}};
    for (const auto& row : rewrites)
        EXPECT_EQ(stream.rewritePending(row.position, "ZZZ", row.count), row.inBuffer) << row.position << "+" << row.count;
    // A drop may begin no earlier than 8 and no later than 11. A refused one leaves the position
    // at 11.
    EXPECT_FALSE(stream.dropPendingFrom(7)) << "before the pending output";
    EXPECT_FALSE(stream.dropPendingFrom(12)) << "past its end";
    EXPECT_EQ(stream.tell(), 11);
    ASSERT_TRUE(stream.flush());
    EXPECT_EQ(readHostFile("R.BIN"), "HEADERxyZZZ") << "a refused change leaves the bytes as they were";
    EXPECT_FALSE(stream.rewritePending(8, "Q", 1)) << "nothing is pending after the flush";

    // A stream that reads holds no output to change.
    ASSERT_TRUE(stream.seek(0));
    ASSERT_EQ(stream.getByte(), 'H');
    EXPECT_FALSE(stream.rewritePending(1, "Q", 1));
    EXPECT_FALSE(stream.dropPendingFrom(1));
    ASSERT_TRUE(stream.close());
    EXPECT_EQ(readHostFile("R.BIN"), "HEADERxyZZZ");
}

TEST_F(StreamTest, CopiesFromAnotherFileTakeTheirPlaceAmongTheWrites) {
    writeHostFile("SOURCE", "0123456789");
    const int source = ::open("SOURCE", O_RDONLY);
    ASSERT_GE(source, 0);
    Stream stream;
    ASSERT_EQ(Stream::open("OUT.BIN", OpenMode::createReadWrite, stream), Status::ok);
    ASSERT_TRUE(stream.write("ab", 2));
    // Source bytes "234" take offsets 2 to 4 of the output, and the next copy adds "56" at 5 and
    // 6. tell() counts them at once, although their bytes are not in the buffer and so can't be
    // rewritten.
    ASSERT_TRUE(stream.appendCopy(source, 2, 3));
    ASSERT_TRUE(stream.appendCopy(source, 5, 2)) << "continues the copy before";
    ASSERT_TRUE(stream.putByte('Z'));
    EXPECT_EQ(stream.tell(), 8);
    EXPECT_FALSE(stream.rewritePending(3, "Q", 1)) << "inside the copy";
    EXPECT_TRUE(stream.rewritePending(7, "z", 1));
    ASSERT_TRUE(stream.appendCopy(source, 0, 1)) << "another copy, after the byte";
    ASSERT_TRUE(stream.flush());
    EXPECT_EQ(readHostFile("OUT.BIN"), "ab23456z0");

    // Queued copies are taken back like buffered output, in part or whole.
    ASSERT_TRUE(stream.appendCopy(source, 0, 4));
    ASSERT_TRUE(stream.write("tail", 4));
    // The queued copy stands at 9 to 12 and "tail" at 13 to 16. Dropping from 11 shortens the copy
    // to its first two bytes, "01", and discards the tail.
    EXPECT_TRUE(stream.dropPendingFrom(11));
    EXPECT_EQ(stream.tell(), 11);
    // A queued copy still needs its source, so it has to be carried out before that handle is
    // closed.
    ASSERT_TRUE(stream.writeQueuedCopy());
    ::close(source);
    ASSERT_TRUE(stream.close()) << "nothing left to copy from the closed source";
    EXPECT_EQ(readHostFile("OUT.BIN"), "ab23456z001");
}

TEST_F(StreamTest, AFailedCopyIsAFailedWrite) {
    Stream stream;
    ASSERT_EQ(Stream::open("OUT.BIN", OpenMode::createReadWrite, stream), Status::ok);
    // Queuing succeeds even with an invalid handle. The failure comes out at the flush, so a
    // caller can't take success here as proof that the bytes were copied.
    ASSERT_TRUE(stream.appendCopy(-1, 0, 5));
    EXPECT_FALSE(stream.flush());
    EXPECT_NE(stream.writeStatus(), Status::ok);
    EXPECT_EQ(readHostFile("OUT.BIN"), "");
}

TEST_F(StreamTest, WithoutABufferEveryWriteGoesOutAtOnce) {
    Stream stream;
    ASSERT_EQ(Stream::open("U.BIN", OpenMode::createReadWrite, stream), Status::ok);
    stream.setBufferSize(0);
    ASSERT_TRUE(stream.write("ab", 2));
    // Checked without a flush or close: the two bytes must already be in the file.
    EXPECT_EQ(hostSize("U.BIN"), 2);
    ASSERT_TRUE(stream.putByte('c'));
    EXPECT_EQ(hostSize("U.BIN"), 3);
    ASSERT_TRUE(stream.seek(1));
    // Reads work without a buffer too, and take no byte beyond the one asked for: "c" is still
    // there for the next read.
    EXPECT_EQ(stream.getByte(), 'b');
    EXPECT_EQ(readString(stream, 10), "c");
}

TEST_F(StreamTest, ChangingTheBufferKeepsTheLogicalPosition) {
    writeHostFile("n.bin", numberedBytes(10000));
    Stream stream;
    ASSERT_EQ(Stream::open("N.BIN", OpenMode::read, stream), Status::ok);
    ASSERT_EQ(stream.getByte(), 0);
    ASSERT_EQ(stream.getByte(), 1);
    // Two bytes were consumed, but the read-ahead fetched more. Dropping it must set reading back
    // to 2, or the unread bytes would be skipped.
    stream.setBufferSize(0);
    EXPECT_EQ(stream.tell(), 2);
    EXPECT_EQ(stream.getByte(), 2) << "the dropped read-ahead is read again";
    stream.setBufferSize(Stream::defaultBufferSize);
    EXPECT_EQ(stream.tell(), 3);
    EXPECT_EQ(stream.getByte(), 3);

    Stream out;
    ASSERT_EQ(Stream::open("W.BIN", OpenMode::createWrite, out), Status::ok);
    ASSERT_TRUE(out.write("pending", 7));
    // The seven pending bytes must survive the change of buffer and stay in front of the "!".
    out.setBufferSize(16);
    ASSERT_TRUE(out.write("!", 1));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readHostFile("W.BIN"), "pending!");
}

TEST_F(StreamTest, AFailedWriteIsReportedThroughWriteStatus) {
    Stream full;
    // Writes to this device fail for lack of space, which gives diskFull without filling a disk.
    // The three streams show where the error appears: at the flush, at the write itself when there
    // is no buffer, and at close.
    full.attach(::open("/dev/full", O_RDWR | O_CLOEXEC));  // the program itself opens no devices
    EXPECT_TRUE(full.write("abc", 3)) << "buffered: nothing has gone out yet";
    EXPECT_FALSE(full.flush());
    EXPECT_EQ(full.writeStatus(), Status::diskFull);

    Stream unbuffered;
    unbuffered.attach(::open("/dev/full", O_RDWR | O_CLOEXEC));  // the program itself opens no devices
    unbuffered.setBufferSize(0);
    EXPECT_FALSE(unbuffered.write("abc", 3));
    EXPECT_EQ(unbuffered.writeStatus(), Status::diskFull);

    Stream closing;
    closing.attach(::open("/dev/full", O_RDWR | O_CLOEXEC));  // the program itself opens no devices
    ASSERT_TRUE(closing.putByte('x'));
    EXPECT_FALSE(closing.close()) << "close flushes and tells the flush failed";
    // The status can still be asked for after close(), so a caller can learn why it failed.
    EXPECT_EQ(closing.writeStatus(), Status::diskFull);
}

TEST_F(StreamTest, AFailedReadIsToldApartFromTheEnd) {
    Stream stream;
    ASSERT_EQ(Stream::open("W.BIN", OpenMode::createWrite, stream), Status::ok);
    // getByte() gives -1 for a failure just as for the end; readFailed() is what tells them apart.
    EXPECT_EQ(stream.getByte(), -1);
    EXPECT_TRUE(stream.readFailed()) << "the handle is open for writing only";
}

TEST_F(StreamTest, OpenFailureLeavesTheStreamAsItWas) {
    writeHostFile("a.txt", "A");
    Stream stream;
    ASSERT_EQ(Stream::open("A.TXT", OpenMode::read, stream), Status::ok);
    // The stream passed in is already open. A failed open must neither close nor replace it: the
    // read below still gets the first byte of the earlier file.
    EXPECT_EQ(Stream::open("MISSING", OpenMode::read, stream), Status::notFound);
    ASSERT_TRUE(stream.isOpen());
    EXPECT_EQ(stream.getByte(), 'A');
}

}  // namespace
