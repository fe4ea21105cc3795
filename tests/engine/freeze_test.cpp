// The freeze encoder: the packed vectors, the empty and changing input, round trips over data of
// many shapes held to the plain reference encoder byte for byte, and members frozen one after
// another in one process.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/decoders.h"
#include "engine/dictionary.h"
#include "engine/engine_io.h"
#include "engine/freeze.h"
#include "tests/engine/engine_test_support.h"

namespace {

using enginetest::Bytes;
using enginetest::testCoder;
using enginetest::freezeBytes;
using enginetest::hexBytes;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Freeze : public enginetest::EngineTest {
protected:
    // Freezes input, holds the result to the reference encoder started from the same carried
    // bytes, and melts it back.
    enginetest::FreezeResult freezeAndCheck(const Bytes& input, const std::string& what) {
        reference::CoderState state = enginetest::engineCoderState();
        const reference::Frozen expected = reference::freeze(state, input);
        const uint32_t blocksBefore = testCoder().ProgressMeter.blocksDone;
        const enginetest::FreezeResult frozen = freezeBytes(input);
        EXPECT_EQ(testCoder().ProgressMeter.blocksDone - blocksBefore, (input.size() + 4095) / 4096) << what;
        EXPECT_EQ(frozen.packed, expected.packed) << what;
        EXPECT_EQ(frozen.packedSize, frozen.packed.size()) << what;
        EXPECT_EQ(frozen.crc, expected.crc) << what;
        EXPECT_EQ(frozen.frozenSize, input.size()) << what;
        const uint8_t* const twins = testCoder().SlidingWindow.bytes + WindowSize;
        EXPECT_EQ(std::memcmp(state.twins, twins, sizeof state.twins), 0) << what;
        const enginetest::DecodeResult melted =
            enginetest::decodeBytes(enginetest::Method::melt, frozen.packed, static_cast<uint32_t>(input.size()));
        EXPECT_TRUE(melted.output == input) << what << ": melting gives the input back";
        EXPECT_EQ(melted.crc, frozen.crc) << what;
        return frozen;
    }
};

TEST_F(Freeze, KnownMembersForFirstAndLaterMembers) {
    struct Case {
        const char* what;
        Bytes input;
        std::string packed;
        uint16_t crc;
    } const cases[] = {
        {"empty file", {}, "", 0x0000},
        {"abc", text("abc"), "F6 FB BD E0", 0x9738},
        {"ten a: a literal, then a match of 9 at distance 1", Bytes(10, 0x61), "F6 C9 00 00", 0x2853},
        {"abc five times", text("abcabcabcabcabc"), "F6 FB BD F2 A0 20", 0xAD9B},
        {"200 spaces: first a match of 60 into the initial spaces", Bytes(200, 0x20),
         "C5 1D E2 80 30 80 27 40 00", 0xDB56},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            const enginetest::FreezeResult frozen = freezeBytes(c.input);
            EXPECT_EQ(enginetest::hexOf(frozen.packed), c.packed) << c.what << ", round " << round;
            EXPECT_EQ(frozen.packedSize, hexBytes(c.packed).size()) << c.what;
            EXPECT_EQ(frozen.crc, c.crc) << c.what;
            const enginetest::DecodeResult melted =
                enginetest::decodeBytes(enginetest::Method::melt, frozen.packed, static_cast<uint32_t>(c.input.size()));
            EXPECT_EQ(melted.output, c.input) << c.what;
            EXPECT_EQ(melted.crc, c.crc) << c.what;
        }
        freezeBytes(enginetest::randomBytes(5000, round));  // leaves other bytes behind the window
    }
}

TEST_F(Freeze, NothingIsReadOrWrittenWhenRemainingIsZero) {
    const enginetest::FreezeResult frozen = freezeBytes(text("not looked at"), 0);
    EXPECT_TRUE(frozen.packed.empty());
    EXPECT_EQ(frozen.packedSize, 0u);
    EXPECT_EQ(frozen.crc, 0);
    EXPECT_EQ(frozen.frozenSize, 0u);
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 0u);
}

// The size in the header is taken before the file is read; what counts is what was read.
TEST_F(Freeze, CountsTheBytesReallyRead) {
    struct Case {
        const char* what;
        Bytes input;
        int64_t remaining;
    } const cases[] = {
        {"became empty", {}, 1234},
        {"shrank", text("abcabc"), 5000},
        {"grew", enginetest::textLike(9000, 3), 10},
    };
    for (const Case& c : cases) {
        const enginetest::FreezeResult frozen = freezeBytes(c.input, c.remaining);
        EXPECT_EQ(frozen.frozenSize, c.input.size()) << c.what;
        EXPECT_EQ(frozen.crc, reference::crc16(c.input)) << c.what;
        EXPECT_EQ(frozen.packedSize, frozen.packed.size()) << c.what;
        EXPECT_EQ(enginetest::decodeBytes(enginetest::Method::melt, frozen.packed, frozen.frozenSize).output, c.input)
            << c.what;
    }
    EXPECT_TRUE(freezeBytes({}, 1234).packed.empty());
}

// The input limit (the length a file had when it was opened) is read up to and no further:
// the member is the one of the first bytes, however many follow, with their blocks only.
TEST_F(Freeze, ReadsNoFurtherThanTheInputLimit) {
    const Bytes input = enginetest::textLike(3 * 4096 + 500, 5);
    for (const uint32_t limit : {0u, 1u, 60u, 4095u, 4096u, 4097u, 3u * 4096, 3u * 4096 + 499, 3u * 4096 + 500, UINT32_MAX}) {
        const Bytes first(input.begin(), input.begin() + std::min<std::size_t>(limit, input.size()));
        reference::CoderState state = enginetest::engineCoderState();
        const reference::Frozen expected = reference::freeze(state, first);
        const uint32_t blocksBefore = testCoder().ProgressMeter.blocksDone;
        testCoder().EngineIo.inputLimit = limit;
        const enginetest::FreezeResult frozen = freezeBytes(input);
        EXPECT_EQ(frozen.frozenSize, first.size()) << limit;
        EXPECT_EQ(frozen.packed, expected.packed) << limit;
        EXPECT_EQ(frozen.crc, expected.crc) << limit;
        EXPECT_EQ(testCoder().ProgressMeter.blocksDone - blocksBefore, (first.size() + 4095) / 4096) << limit;
    }
}

TEST_F(Freeze, RoundTripsOverManyShapes) {
    const Bytes text4k = enginetest::textLike(4036, 8);
    struct Case {
        const char* what;
        Bytes input;
    } const cases[] = {
        {"one byte", {0x42}},
        {"two bytes", text("hi")},
        {"59 bytes", enginetest::textLike(59, 1)},
        {"60 bytes", enginetest::textLike(60, 2)},
        {"61 bytes", enginetest::textLike(61, 3)},
        {"60 random bytes", enginetest::randomBytes(60, 4)},
        {"a long run of one byte", Bytes(100000, 0xAA)},
        {"a long run of zeros", Bytes(70000, 0x00)},
        {"a long run of spaces", Bytes(5000, 0x20)},
        {"two alternating bytes", [] {
             Bytes b(30000);
             for (std::size_t i = 0; i < b.size(); ++i) b[i] = i % 2 ? 'x' : 'y';
             return b;
         }()},
        {"repeats at distance 4035", enginetest::repeatedBlock(4035, 20000, 5)},
        {"repeats at distance 4036", enginetest::repeatedBlock(4036, 20000, 6)},
        {"repeats at distance 4037", enginetest::repeatedBlock(4037, 20000, 7)},
        {"text repeating at distance 4036", enginetest::repeatedBlock(4036, 9000, 8)},
        {"random", enginetest::randomBytes(50000, 9)},
        {"text-like", enginetest::textLike(60000, 10)},
        {"long text forcing many rebuilds", enginetest::textLike(400000, 11)},
        {"skewed, deep codes", enginetest::skewed(150000, 12)},
        {"the initial window itself", [] {
             fillInitialWindow(testCoder().SlidingWindow);
             return Bytes(testCoder().SlidingWindow.bytes, testCoder().SlidingWindow.bytes + 4096);
         }()},
        {"all byte values ascending, many times", [] {
             Bytes b;
             for (int k = 0; k < 40; ++k)
                 for (int v = 0; v < 256; ++v) b.push_back(static_cast<uint8_t>(v));
             return b;
         }()},
        {"size of one block", enginetest::textLike(4096, 13)},
        {"size of two blocks plus one", enginetest::randomBytes(8193, 14)},
    };
    for (const Case& c : cases) freezeAndCheck(c.input, c.what);
}

// A string S and, later, a copy of its first L bytes followed by a byte that differs from S's
// next one: the longest match at the copy is exactly L bytes (none below MinMatch). Every
// length from 1 to 60, with both strings inside the window and with one of them running on
// into the twins behind it; the engine must agree with the reference encoder byte for byte.
TEST_F(Freeze, EveryMatchLengthFromOneToSixtyAsTheReference) {
    struct Placement {
        const char* what;
        std::size_t original;  // input offsets (window position 4036 + offset, modulo 4096)
        std::size_t copy;
    } const placements[] = {
        {"both inside the window", 0, 164},
        {"the copy runs into the twins", 2000, 4096 + 30},  // coded at window position 4066
        {"the original runs into the twins", 44, 164},      // at window position 4080
    };
    for (const Placement& at : placements) {
        for (int length = 1; length <= MaxMatch; ++length) {
            const std::string what = std::string(at.what) + ", length " + std::to_string(length);
            Bytes input = enginetest::randomBytes(at.copy + 200, static_cast<uint32_t>(1000 + length));
            const Bytes original(input.begin() + static_cast<long>(at.original),
                                 input.begin() + static_cast<long>(at.original) + MaxMatch + 1);
            std::copy(original.begin(), original.begin() + length, input.begin() + static_cast<long>(at.copy));
            input[at.copy + length] = static_cast<uint8_t>(original[length] ^ 0x80);
            // Nor does a match reach into the copy from the byte before it (before the first
            // input byte, the window holds a space).
            const uint8_t before = at.original == 0 ? 0x20 : input[at.original - 1];
            if (input[at.copy - 1] == before) input[at.copy - 1] ^= 0x01;

            reference::CoderState state = enginetest::engineCoderState();
            const reference::Frozen expected = reference::freeze(state, input);
            // The fixture itself: a coding decision falls on the copy and takes the match.
            std::size_t covered = 0, item = 0;
            while (covered < at.copy) covered += expected.itemLengths[item++];
            ASSERT_EQ(covered, at.copy) << what;
            ASSERT_EQ(expected.itemLengths[item], length < MinMatch ? 1 : length) << what;

            freezeAndCheck(input, what);
        }
    }
}

TEST_F(Freeze, MatchesReachBack4036PositionsButNot4037) {
    // A random block cannot be compressed except by matching its earlier copy.
    auto packedSize = [&](std::size_t block, std::size_t size) {
        return freezeAndCheck(enginetest::repeatedBlock(block, size, 31), "repeats").packedSize;
    };
    const uint32_t single4036 = packedSize(4036, 4036), single4037 = packedSize(4037, 4037);
    EXPECT_LT(packedSize(4035, 3 * 4035), single4036 * 13 / 10);
    EXPECT_LT(packedSize(4036, 3 * 4036), single4036 * 13 / 10);
    EXPECT_GT(packedSize(4037, 3 * 4037), single4037 * 28 / 10);
}

// The 59 bytes behind the window are what the previous member left; past the end of a short
// input they can decide between equally long matches, so members frozen one after another must
// carry them over exactly.
TEST_F(Freeze, MembersOneAfterAnotherCarryTheRepeatedBytes) {
    const std::vector<Bytes> members = {
        enginetest::textLike(10000, 40), text("ab"), enginetest::randomBytes(5000, 41), enginetest::textLike(70, 42),
        Bytes(3, 0), enginetest::randomBytes(100, 43), enginetest::textLike(300000, 44), enginetest::textLike(30, 45),
        {},  enginetest::repeatedBlock(17, 4200, 46), enginetest::textLike(61, 47),
    };
    for (std::size_t i = 0; i < members.size(); ++i) freezeAndCheck(members[i], "member " + std::to_string(i));
}

TEST_F(Freeze, ABytePastTheEndOfInputLeftByThePreviousMemberDecidesATie) {
    // Input: S 7 S 4 S with S of 26 bytes, 80 bytes in all. The last S is coded at window
    // position 4090 with 26 bytes ahead; both earlier copies of S agree on all of them, and
    // the 27th byte compared is the repeated byte 20 behind the window, which the input never
    // reached. When it is the "7" that follows the first copy, that farther copy agrees longer
    // and wins; otherwise the nearer copy wins the tie.
    const Bytes s = text("cgfdakspltsnffsvduakyhryka");
    Bytes input = s;
    input.push_back('7');
    input.insert(input.end(), s.begin(), s.end());
    input.push_back('4');
    input.insert(input.end(), s.begin(), s.end());
    // A previous member of 119 bytes leaves its bytes 60..118 behind the window.
    Bytes leavesSeven(119, 0), leavesZero(119, 0);
    leavesSeven[60 + 20] = '7';

    freezeAndCheck(leavesSeven, "the member before");
    ASSERT_EQ(testCoder().SlidingWindow.bytes[WindowSize + 20], '7');
    const Bytes afterSeven = freezeAndCheck(input, "after a 7").packed;
    freezeAndCheck(leavesZero, "the member before");
    const Bytes afterZero = freezeAndCheck(input, "after a 0").packed;
    EXPECT_NE(afterSeven, afterZero);
    EXPECT_EQ(afterSeven.size(), afterZero.size());
}

TEST_F(Freeze, FailedWriteIsFatalError14) {
    auto freezeToFullDisk = [] {
        platform::Stream in, full;
        enginetest::openScratch("to-full", enginetest::randomBytes(20000, 1), in);
        full.attach(::open("/dev/full", O_WRONLY));
        testCoder().EngineIo.input = &in;
        testCoder().EngineIo.output = &full;
        testCoder().EngineIo.remaining = 20000;
        enginetest::writingName = "NEW.ZRV";
        freezeMember(testCoder());
    };
    EXPECT_EXIT(freezeToFullDisk(), ::testing::ExitedWithCode(2), "NEW.ZRV");
}

}  // namespace
