// Bounded work on damaged members: a decoder stops once its member's packed bytes are used up,
// however large a size the header claims, while sound members still decode in full; a stored
// member is copied as far as its packed bytes and the file go; and the freeze input path
// remembers the end of its file.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/decoders.h"
#include "engine/engine_io.h"
#include "engine/freeze.h"
#include "platform/stream.h"
#include "tests/engine/engine_test_support.h"

namespace {

using enginetest::Bytes;
using enginetest::testCoder;
using enginetest::decodeBytes;
using enginetest::hexBytes;
using enginetest::Method;

// As large as a damaged size field gets: work in proportion to it would never end.
constexpr uint32_t inflatedSize = 0x8F000000;

Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Everything the stream's file holds, read from its start.
Bytes contentsOf(platform::Stream& stream) {
    EXPECT_TRUE(stream.seek(0));
    Bytes all(static_cast<std::size_t>(stream.size()));
    EXPECT_EQ(stream.read(all.data(), all.size()), all.size());
    return all;
}

class Bounded : public enginetest::EngineTest {};

// Where a cut-off member stops: before the first item that would need a bit or byte past its
// packed data. A sound member's last code may end on a byte boundary, and the bit reader then
// takes two bytes past the data at once; that look-ahead alone never stops it.
TEST_F(Bounded, CutOffMembersStopBeforeTheFirstItemPastTheirData) {
    const enginetest::DecodeCase cases[] = {
        {"lz5 nothing at all", Method::lz5, "", 5, {}},
        {"lz5 a literal, then a match without its bytes", Method::lz5, "01 41", 3, {0x41}},
        {"lz5 a match without its second byte", Method::lz5, "00 80", 3, {}},
        {"lz5 three literals and a match, then nothing", Method::lz5, "07 61 62 63 EE F3", 100,
         hexBytes("61 62 63 61 62 63 61 62 63")},
        {"zv1 nothing at all", Method::melt, "", 5, {}},
        {"zv1 the last code cut in half", Method::melt, "F6 FB BD", 3, hexBytes("61 62")},
        {"zv1 three literals, then only the zero bits of the last byte", Method::melt, "F6 FB BD E0", 10,
         hexBytes("61 62 63")},
        {"zv1 a match of 10, then only zero bits", Method::melt, "93 00 00", 20, Bytes(10, 0x20)},
    };
    for (const enginetest::DecodeCase& c : cases) enginetest::expectDecodes(c);
}

TEST_F(Bounded, SoundMemberWhoseLastCodeEndsOnAByteBoundaryDecodesInFull) {
    const Bytes data = {0x80, 0x81};
    const Bytes packed = enginetest::freezeBytes(data).packed;
    ASSERT_EQ(packed.size(), 2u) << "two eight-bit codes fill the two bytes exactly";
    const enginetest::DecodeResult result = decodeBytes(Method::melt, packed, 2);
    EXPECT_EQ(result.output, data);
    EXPECT_EQ(result.remaining, 0);
}

// The member's packed size bounds the decoder as the end of the file does: what follows the
// member in the archive is never taken for its data, so a sound member decodes the same with
// the next header behind it, and a damaged one stops at the same item.
TEST_F(Bounded, ThePackedSizeBoundsLikeTheEndOfTheFile) {
    const Bytes text = enginetest::textLike(9000, 8);
    const Bytes packed = enginetest::freezeBytes(text).packed;
    const Bytes behind = enginetest::randomBytes(300, 9);
    struct Case {
        const char* what;
        Method method;
        Bytes packed;
        uint32_t size;
    } const cases[] = {
        {"zv1 sound", Method::melt, packed, 9000},
        {"zv1 size inflated", Method::melt, packed, inflatedSize},
        {"zv1 cut to half", Method::melt, Bytes(packed.begin(), packed.begin() + packed.size() / 2), 9000},
        {"zv1 sound, two bytes", Method::melt, enginetest::freezeBytes({0x80, 0x81}).packed, 2},
        {"lz5 sound", Method::lz5, hexBytes("07 61 62 63 EE F3"), 9},
        {"lz5 size inflated", Method::lz5, hexBytes("07 61 62 63 EE F3"), inflatedSize},
    };
    for (const Case& c : cases) {
        const enginetest::DecodeResult atEnd = decodeBytes(c.method, c.packed, c.size);
        testCoder().EngineIo.packedLimit = static_cast<uint32_t>(c.packed.size());
        const enginetest::DecodeResult bounded = decodeBytes(c.method, joined(c.packed, behind), c.size);
        testCoder().EngineIo.packedLimit = UINT32_MAX;
        EXPECT_EQ(bounded.output, atEnd.output) << c.what;
        EXPECT_EQ(bounded.remaining, atEnd.remaining) << c.what;
        EXPECT_EQ(bounded.crc, atEnd.crc) << c.what;
    }
    EXPECT_EQ(decodeBytes(Method::melt, packed, 9000).output, text);
}

// Garbage of any length claiming a size near 2.4 GB gives no more than its bytes can expand
// to. Melting: an item is a code of at least one bit, a match adds a position of at least 9
// bits and gives at most 60 bytes, so a bit yields at most 6 bytes. "-lz5-": a match is two
// bytes and gives at most 18. No item is decoded from bits past the data.
TEST_F(Bounded, GarbageClaimingAHugeSizeGivesAtMostWhatItsBytesExpandTo) {
    for (uint32_t seed = 0; seed < 30; ++seed) {
        const Bytes garbage = enginetest::randomBytes(seed * 67, seed);
        const std::size_t p = garbage.size();
        const enginetest::DecodeResult melted = decodeBytes(Method::melt, garbage, inflatedSize);
        EXPECT_LE(melted.output.size(), 48 * p) << seed;
        EXPECT_EQ(melted.remaining, inflatedSize - melted.output.size()) << seed;
        const enginetest::DecodeResult unpacked = decodeBytes(Method::lz5, garbage, inflatedSize);
        EXPECT_LE(unpacked.output.size(), 9 * p) << seed;
        EXPECT_EQ(unpacked.remaining, inflatedSize - unpacked.output.size()) << seed;
    }
}

TEST_F(Bounded, FailedReadOfPackedDataIsFatalError13WithTheReadingName) {
    const std::filesystem::path directory = enginetest::scratchPath("packed-directory");
    std::filesystem::create_directories(directory);
    platform::Stream in, out;
    in.attach(::open(directory.c_str(), O_RDONLY));
    enginetest::openScratch("packed-out", {}, out);
    testCoder().EngineIo.input = &in;
    testCoder().EngineIo.output = &out;
    testCoder().EngineIo.remaining = 10;
    enginetest::readingName = "ARCHIVE.ZRV";
    EXPECT_EXIT(meltMember(testCoder()), ::testing::ExitedWithCode(2), "ARCHIVE.ZRV");
    EXPECT_EXIT(unpackLz5Member(testCoder()), ::testing::ExitedWithCode(2), "ARCHIVE.ZRV");
}

// A stored member: the copy takes the original size, but never more than the packed bytes nor
// more than the file holds after the member's start; what is missing stays in remaining.
TEST_F(Bounded, StoredMemberIsCopiedAsFarAsItsPackedBytesAndTheFileGo) {
    const Bytes header = hexBytes("AA BB CC");  // stands before the member's data
    const Bytes data = enginetest::randomBytes(10000, 3);
    struct Case {
        const char* what;
        std::size_t inFile;      // data bytes behind the header
        uint32_t packedSize;
        uint32_t originalSize;
        std::size_t copied;
    } const cases[] = {
        {"sound", 10000, 10000, 10000, 10000},
        {"sound with more members behind", 10000, 6000, 6000, 6000},
        {"original size inflated", 10000, 6000, inflatedSize, 6000},
        {"packed size larger than the original", 10000, 9000, 5000, 5000},
        {"cut off by the end of the file", 4097, 10000, 10000, 4097},
        {"nothing left in the file", 0, 10000, 10000, 0},
        {"empty member", 10000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        platform::Stream in, out;
        enginetest::openScratch("stored-in", joined(header, Bytes(data.begin(), data.begin() + c.inFile)), in);
        enginetest::openScratch("stored-out", {}, out);
        ASSERT_EQ(in.getByte(), 0xAA);  // read-ahead in the stream, which the copy must respect
        ASSERT_TRUE(in.seek(3));
        testCoder().EngineIo.input = &in;
        testCoder().EngineIo.output = &out;
        testCoder().EngineIo.remaining = c.originalSize;
        testCoder().EngineIo.packedLimit = c.packedSize;
        testCoder().ProgressMeter = {0, neverMark, 0};
        copyStoredMember(testCoder());
        const Bytes expected(data.begin(), data.begin() + c.copied);
        EXPECT_EQ(contentsOf(out), expected) << c.what;
        EXPECT_EQ(testCoder().EngineIo.crc, reference::crc16(expected)) << c.what;
        EXPECT_EQ(testCoder().EngineIo.remaining, c.originalSize - c.copied) << c.what;
        EXPECT_FALSE(testCoder().EngineIo.crcCopy) << c.what;
        EXPECT_EQ(testCoder().ProgressMeter.blocksDone, (c.copied + 4095) / 4096) << c.what;
    }
}

// Freezing: once the input path has met the end of its file it gives the end on every later
// call without asking the file again, so bytes that arrive later are not taken; a new member
// starts afresh.
TEST_F(Bounded, InputPathRemembersTheEndOfItsFile) {
    const std::filesystem::path path = enginetest::scratchPath("growing");
    platform::Stream in;
    enginetest::openScratch("growing", hexBytes("01 02 03"), in);
    testCoder().EngineIo.input = &in;
    resetInput(testCoder());
    for (int expected : {1, 2, 3, -1}) EXPECT_EQ(readInputByte(testCoder()), expected);
    const int appender = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appender, 0);
    ASSERT_EQ(::write(appender, "\x04", 1), 1);
    ::close(appender);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(readInputByte(testCoder()), -1) << i;
    EXPECT_EQ(testCoder().EngineIo.frozenSize, 3u);
    resetInput(testCoder());
    EXPECT_EQ(readInputByte(testCoder()), 4);
}

}  // namespace
