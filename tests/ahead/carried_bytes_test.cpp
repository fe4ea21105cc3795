// The carried bytes foretold from the files alone, held to the real freezer: after every member
// of a run they are the window's twins, and a member frozen alone from its foretold start gives
// the bytes of the run that froze it after the others.
#include "ahead/carried_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/coder_context.h"
#include "engine/freeze.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lengths on both sides of every edge: the look-ahead (60), the first and last twin (61, 119),
// and the window's wrap (4096 + 60 and on).
const uint64_t lengths[] = {0,    1,    59,   60,   61,   62,   90,   118,  119,  120,  30,   4095, 4096,
                            4097, 4155, 4156, 4157, 4214, 4215, 8252, 8253, 100,  2,    5000, 117,  12345,
                            61,   0,    119,  3};

Bytes contents(uint64_t length, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(length);
    // Text-like runs so that matches reach into the twins, with random bytes between.
    for (uint64_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(random() % 3 == 0 ? random() : 'a' + i % 7);
    return bytes;
}

struct Frozen {
    Bytes packed;
    uint16_t crc = 0;
};

Frozen freeze(CoderContext& coder, Bytes input) {
    Bytes packed;
    platform::Stream in, out;
    in.attachMemory(input);
    out.attachMemory(packed);
    coder.EngineIo.input = &in;
    coder.EngineIo.output = &out;
    coder.EngineIo.remaining = static_cast<int64_t>(input.size());
    coder.EngineIo.crc = 0;
    coder.EngineIo.packedSize = 0;
    freezeMember(coder);
    EXPECT_TRUE(out.flush());
    return {packed, coder.EngineIo.crc};
}

std::unique_ptr<CoderContext> quietCoder() {
    auto coder = std::make_unique<CoderContext>();
    resetCoder(*coder);
    coder->markWriter = nullptr;
    coder->ProgressMeter.nextMark = neverMark;
    return coder;
}

class CarriedBytesTest : public testsupport::InTempDir {
protected:
    // The foretold state after the file, read from a host file of its contents.
    CarriedBytes carriedAfter(const CarriedBytes& before, const Bytes& file, uint64_t length) {
        testsupport::writeHostFile("file", file);
        const int fd = ::open("file", O_RDONLY);
        EXPECT_GE(fd, 0);
        CarriedBytes state = before;
        EXPECT_TRUE(carryThrough(state, fd, length)) << length;
        ::close(fd);
        return state;
    }
};

TEST(CarriedByteSource, TheLastByteStoredAtTheTwinsPosition) {
    struct Row {
        uint64_t length;
        int j;
        int64_t index;
    } const rows[] = {
        {0, 0, -1},        {60, 0, -1},       {61, 0, 60},       {61, 1, -1},     {119, 58, 118},
        {118, 58, -1},     {118, 57, 117},    {4156, 0, 60},     {4157, 0, 4156}, {4157, 1, 61},
        {4215, 58, 4214},  {4214, 58, 118},   {8253, 0, 8252},   {8253, 58, 4214},
    };
    for (const Row& row : rows)
        EXPECT_EQ(carriedByteSource(row.length, row.j), row.index) << "length " << row.length << ", byte " << row.j;
}

TEST_F(CarriedBytesTest, ForetoldBytesAreTheTwinsAfterEveryMemberOfARun) {
    auto coder = quietCoder();
    CarriedBytes foretold{};
    uint32_t seed = 1;
    for (const uint64_t length : lengths) {
        const Bytes file = contents(length, seed++);
        freeze(*coder, file);
        foretold = carriedAfter(foretold, file, length);
        EXPECT_EQ(carriedBytes(coder->SlidingWindow), foretold) << "after a file of " << length << " bytes";
    }
}

TEST_F(CarriedBytesTest, AMemberFrozenAloneFromItsForetoldStartIsTheMemberOfTheRun) {
    auto run = quietCoder();
    CarriedBytes foretold{};
    uint32_t seed = 100;
    for (const uint64_t length : lengths) {
        const Bytes file = contents(length, seed++);
        auto alone = quietCoder();
        setCarriedBytes(alone->SlidingWindow, foretold);
        const Frozen single = freeze(*alone, file);
        const Frozen inRun = freeze(*run, file);
        EXPECT_EQ(single.packed, inRun.packed) << "a file of " << length << " bytes";
        EXPECT_EQ(single.crc, inRun.crc) << length;
        EXPECT_EQ(carriedBytes(alone->SlidingWindow), carriedBytes(run->SlidingWindow)) << length;
        foretold = carriedAfter(foretold, file, length);
    }
}

TEST_F(CarriedBytesTest, OnlyShortMembersDependOnTheCarriedBytes) {
    // Files of two letters frozen after two different runs of the same letters: equal from 119
    // bytes on, and for some shorter file different (the reason the carried bytes are foretold).
    std::mt19937 random(7);
    auto letter = [&] { return static_cast<uint8_t>('a' + random() % 2); };
    auto twoLetters = [&](std::size_t n) {
        Bytes bytes(n);
        for (uint8_t& b : bytes) b = letter();
        return bytes;
    };
    auto carriedLetters = [&] {
        CarriedBytes carried;
        for (uint8_t& b : carried) b = letter();
        return carried;
    };
    int shortOnesThatDiffered = 0;
    for (uint64_t length = 1; length <= 200; ++length) {
        for (int round = 0; round < 4; ++round) {
            const Bytes file = twoLetters(length);
            auto first = quietCoder();
            auto second = quietCoder();
            setCarriedBytes(first->SlidingWindow, carriedLetters());
            setCarriedBytes(second->SlidingWindow, carriedLetters());
            const bool same = freeze(*first, file).packed == freeze(*second, file).packed;
            if (length >= carriedBytesMatterBelow)
                EXPECT_TRUE(same) << length;
            else if (!same)
                ++shortOnesThatDiffered;
        }
    }
    EXPECT_GT(shortOnesThatDiffered, 0);
}

TEST_F(CarriedBytesTest, AFileShorterThanItsLengthLeavesTheStateAsItWas) {
    testsupport::writeHostFile("short", std::string(100, 'x'));
    const int fd = ::open("short", O_RDONLY);
    ASSERT_GE(fd, 0);
    CarriedBytes state;
    state.fill(7);
    EXPECT_FALSE(carryThrough(state, fd, 5000));
    CarriedBytes unchanged;
    unchanged.fill(7);
    EXPECT_EQ(state, unchanged);
    ::close(fd);
}

}  // namespace
