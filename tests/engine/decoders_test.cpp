// The decoders: the initial window, the "-zv1-" and "-lz5-" vectors, empty members, and damaged
// or cut-off packed data, which must decode exactly as the plain decoder does (never crash) and
// show up only in the CRC or in a size not reached.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "engine/decoders.h"
#include "engine/engine_io.h"
#include "engine/freeze.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/host_files.h"

namespace {

using enginetest::Bytes;
using enginetest::testCoder;
using enginetest::decodeBytes;
using enginetest::hexBytes;
using enginetest::Method;

TEST(InitialWindow, HasItsFixedContents) {
    SlidingWindowRecord window;
    fillInitialWindow(window);
    for (int i = 0; i < 3328; ++i) ASSERT_EQ(window.bytes[i], i / 13) << i;
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(window.bytes[3328 + i], i);
        ASSERT_EQ(window.bytes[3584 + i], 255 - i);
    }
    for (int i = 3840; i < 3968; ++i) ASSERT_EQ(window.bytes[i], 0x00) << i;
    for (int i = 3968; i < 4096; ++i) ASSERT_EQ(window.bytes[i], 0x20) << i;
}

TEST(InitialWindow, LeavesTheBytesBehindTheWindowAlone) {
    SlidingWindowRecord window;
    for (int i = 0; i < TwinCount; ++i) window.bytes[WindowSize + i] = static_cast<uint8_t>(0xA0 + i);
    fillInitialWindow(window);
    for (int i = 0; i < TwinCount; ++i) EXPECT_EQ(window.bytes[WindowSize + i], 0xA0 + i);
}

class Decoders : public enginetest::EngineTest {};

TEST_F(Decoders, KnownMembers) {
    const enginetest::DecodeCase cases[] = {
        {"lz5 match at 3968 of length 3: spaces", Method::lz5, "00 80 F0", 3, Bytes(3, 0x20)},
        {"lz5 match at 0 of length 3: zeros", Method::lz5, "00 00 00", 3, Bytes(3, 0x00)},
        {"lz5 one literal", Method::lz5, "01 41", 1, {0x41}},
        {"lz5 three literals and a match over them", Method::lz5, "07 61 62 63 EE F3", 9,
         hexBytes("61 62 63 61 62 63 61 62 63")},
        {"lz5 empty member", Method::lz5, "", 0, {}},
        {"zv1 first match copies the space at 4035", Method::melt, "93 00 00", 10, Bytes(10, 0x20)},
        {"zv1 literal then a match at distance 1", Method::melt, "F6 C7 00 00", 6, Bytes(6, 0x61)},
        {"zv1 three literals", Method::melt, "F6 FB BD E0", 3, hexBytes("61 62 63")},
        {"zv1 ten a", Method::melt, "F6 C9 00 00", 10, Bytes(10, 0x61)},
        {"zv1 empty member", Method::melt, "", 0, {}},
    };
    for (const enginetest::DecodeCase& c : cases) {
        ASSERT_EQ(c.output.size(), c.size) << c.what << ": a sound member gives its whole size";
        enginetest::expectDecodes(c);
    }
    EXPECT_EQ(decodeBytes(Method::melt, hexBytes("F6 FB BD E0"), 3).crc, 0x9738);
}

TEST_F(Decoders, EmptyMemberReadsNothing) {
    for (Method method : {Method::melt, Method::lz5}) {
        platform::Stream in, out;
        enginetest::openScratch("empty-in", hexBytes("12 34 56"), in);
        enginetest::openScratch("empty-out", {}, out);
        testCoder().EngineIo.input = &in;
        testCoder().EngineIo.output = &out;
        testCoder().EngineIo.remaining = 0;
        testCoder().ProgressMeter = {0, 0, 0};
        method == Method::melt ? meltMember(testCoder()) : unpackLz5Member(testCoder());
        EXPECT_EQ(in.tell(), 0);
        EXPECT_EQ(in.getByte(), 0x12);
        EXPECT_EQ(testCoder().EngineIo.crc, 0);
        EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 0u);
        ASSERT_TRUE(out.close());
        EXPECT_TRUE(testsupport::readHostBytes(enginetest::scratchPath("empty-out")).empty());
    }
}

TEST_F(Decoders, TicksOncePer4096BytesProduced) {
    const Bytes data = enginetest::textLike(3 * 4096 + 5, 4);
    const Bytes packed = reference::freeze(*std::make_unique<reference::CoderState>(), data).packed;
    testCoder().ProgressMeter = {0, neverMark, 4};
    EXPECT_EQ(decodeBytes(Method::melt, packed, static_cast<uint32_t>(data.size())).output, data);
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 4u);
}

TEST_F(Decoders, TestOnlyProducesTheCrcAndWritesNothing) {
    const Bytes data = enginetest::textLike(10000, 5);
    reference::CoderState state;
    const reference::Frozen frozen = reference::freeze(state, data);
    testCoder().discard = 1;
    const enginetest::DecodeResult result = decodeBytes(Method::melt, frozen.packed, 10000);
    EXPECT_TRUE(result.output.empty());
    EXPECT_EQ(result.crc, frozen.crc);
}

// Damage of every kind decodes to the same bytes as the plain decoder gives: a match that runs
// past the size is finished, the fill bits past the end are the same, the decoding stops at the
// same item when the data runs out, and only the CRC and the size not reached tell.
TEST_F(Decoders, DamagedAndCutOffDataDecodeLikeThePlainDecoder) {
    const Bytes original = enginetest::textLike(20000, 21);
    reference::CoderState state;
    const reference::Frozen frozen = reference::freeze(state, original);
    const Bytes& good = frozen.packed;
    auto flipped = [&](std::size_t at, uint8_t mask) {
        Bytes b = good;
        b[at] ^= mask;
        return b;
    };
    auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + n); };
    struct Case {
        const char* what;
        Bytes packed;
        uint32_t size;
    } const cases[] = {
        {"cut to half", cut(good.size() / 2), 20000},
        {"cut by one byte", cut(good.size() - 1), 20000},
        {"cut by two bytes", cut(good.size() - 2), 20000},
        {"only the first byte", cut(1), 20000},
        {"nothing at all", {}, 20000},
        {"first bit flipped", flipped(0, 0x80), 20000},
        {"a bit flipped in the middle", flipped(good.size() / 2, 0x10), 20000},
        {"last byte flipped", flipped(good.size() - 1, 0xFF), 20000},
        {"size larger than the data", good, 40000},
        {"size smaller than the data", good, 7777},
        {"all zero bytes", Bytes(3000, 0x00), 50000},
        {"all 0xFF bytes", Bytes(3000, 0xFF), 50000},
        {"random bytes", enginetest::randomBytes(5000, 99), 60000},
    };
    for (const Case& c : cases) {
        const Bytes expected = reference::melt(c.packed, c.size);
        const enginetest::DecodeResult result = decodeBytes(Method::melt, c.packed, c.size);
        EXPECT_EQ(result.output, expected) << c.what;
        EXPECT_LE(result.output.size(), c.size + meltOverrun) << c.what;
        if (result.output.size() < c.size) {
            EXPECT_EQ(result.remaining, c.size - result.output.size()) << c.what;
        }
        EXPECT_EQ(result.crc, reference::crc16(expected)) << c.what;
        if (c.size == original.size()) {
            EXPECT_NE(result.crc, frozen.crc) << c.what;
        }
    }
    for (const Case& c : cases) {
        const Bytes expected = reference::unpackLz5(c.packed, c.size);
        const enginetest::DecodeResult result = decodeBytes(Method::lz5, c.packed, c.size);
        EXPECT_EQ(result.output, expected) << "lz5 " << c.what;
        EXPECT_LE(result.output.size(), c.size + lz5Overrun) << c.what;
        if (result.output.size() < c.size) {
            EXPECT_EQ(result.remaining, c.size - result.output.size()) << c.what;
        }
        EXPECT_EQ(result.crc, reference::crc16(expected)) << "lz5 " << c.what;
    }
}

// The melt decoder's prefix table changes from the young tree's to the settled tree's after
// a member's 4096th symbol: members of random bytes, nearly one literal each, that end there,
// or whose packed bytes run out there, decode as the plain decoder does.
TEST_F(Decoders, MembersAroundTheTableSwitchDecodeAsThePlainDecoder) {
    for (uint32_t size : {4095u, 4096u, 4097u, 4100u}) {
        const Bytes original = enginetest::randomBytes(size, size);
        reference::CoderState state;
        const Bytes packed = reference::freeze(state, original).packed;
        EXPECT_EQ(decodeBytes(Method::melt, packed, size).output, original) << size;
        for (std::size_t cut : {1u, 2u, 5u, 9u}) {
            const Bytes shorter(packed.begin(), packed.end() - static_cast<std::ptrdiff_t>(cut));
            EXPECT_EQ(decodeBytes(Method::melt, shorter, size).output, reference::melt(shorter, size))
                << size << " cut by " << cut;
        }
    }
}

TEST_F(Decoders, RandomGarbageNeverCrashes) {
    for (uint32_t seed = 0; seed < 40; ++seed) {
        const Bytes garbage = enginetest::randomBytes(seed * 37 % 700, seed);
        const uint32_t size = 1 + seed * 997 % 9000;
        EXPECT_EQ(decodeBytes(Method::melt, garbage, size).output, reference::melt(garbage, size)) << seed;
        EXPECT_EQ(decodeBytes(Method::lz5, garbage, size).output, reference::unpackLz5(garbage, size)) << seed;
    }
}

// Matches of every length at distances just below, at and above their length, from both sides
// of the window's ends and across the output block's boundaries: the decoders copy some of
// them in groups of eight bytes, and must give what the plain decoder gives byte by byte.
TEST_F(Decoders, MatchesOfEveryLengthAndDistanceCopyAsByteByByte) {
    std::mt19937 rng(77);
    Bytes lz5;
    for (int item = 0; item < 24000; ++item) {
        if (item % 8 == 0) lz5.push_back(static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 0));  // mostly matches
        const int length = 3 + static_cast<int>(rng() % 16);
        const int near = static_cast<int>(rng() % 24);
        const int distance = rng() % 2 ? near : WindowSize - near;  // from behind or from ahead
        const unsigned from = (static_cast<unsigned>(rng()) + distance) & (WindowSize - 1);
        lz5.push_back(static_cast<uint8_t>(from));
        lz5.push_back(static_cast<uint8_t>((from >> 8) << 4 | (length - 3)));
    }
    const uint32_t size = 150000;
    EXPECT_EQ(decodeBytes(Method::lz5, lz5, size).output, reference::unpackLz5(lz5, size));

    // Blocks repeating at their own length give matches at that distance, near 60 bytes and near
    // the whole window.
    for (std::size_t block : {7u, 8u, 9u, 15u, 16u, 17u, 59u, 60u, 61u, 4028u, 4029u, 4035u, 4036u}) {
        const Bytes data = enginetest::repeatedBlock(block, 30000, static_cast<uint32_t>(block));
        reference::CoderState state;
        const Bytes packed = reference::freeze(state, data).packed;
        EXPECT_EQ(decodeBytes(Method::melt, packed, 30000).output, data) << block;
    }
}

// Short matches (3 to 7 bytes) go to the window through one eight-byte load and merge: here
// they come at every small distance, with the source and the destination near both ends of
// the window and across the output block's boundaries, from frozen data and from random bits.
TEST_F(Decoders, ShortMatchesCopyAsByteByByte) {
    std::mt19937 rng(31);
    Bytes data;
    while (data.size() < 200000) {
        const std::size_t distance = 1 + rng() % 12;
        const std::size_t length = 3 + rng() % 6;
        if (data.size() < distance || rng() % 3 == 0) {
            data.push_back(static_cast<uint8_t>('a' + rng() % 6));
            continue;
        }
        for (std::size_t n = 0; n < length; ++n) data.push_back(data[data.size() - distance]);
    }
    reference::CoderState state;
    const Bytes packed = reference::freeze(state, data).packed;
    EXPECT_EQ(decodeBytes(Method::melt, packed, static_cast<uint32_t>(data.size())).output, data);
    for (uint32_t seed = 100; seed < 112; ++seed) {
        const Bytes garbage = enginetest::randomBytes(30000, seed);
        EXPECT_EQ(decodeBytes(Method::melt, garbage, 150000).output, reference::melt(garbage, 150000)) << seed;
    }
}

}  // namespace
