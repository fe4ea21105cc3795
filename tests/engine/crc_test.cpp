// CRC-16/ARC: the table and the published check values.
#include <gtest/gtest.h>

#include <string>

#include "engine/crc.h"
#include "engine/engine_io.h"
#include "tests/engine/engine_test_support.h"

namespace {

using enginetest::Bytes;
using enginetest::testCoder;

TEST(Crc, TableHoldsEachByteAfterEightReflectedSteps) {
    EXPECT_EQ(crcTable[0], 0x0000);
    EXPECT_EQ(crcTable[1], 0xC0C1);
    EXPECT_EQ(crcTable[0x80], 0xA001);
    EXPECT_EQ(crcTable[255], 0x4040);
    // Each entry is the CRC of its one byte.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(crcTable[i], reference::crc16(Bytes{static_cast<uint8_t>(i)})) << i;
}

TEST(Crc, KnownValues) {
    struct Case {
        std::string text;
        uint16_t crc;
    } const cases[] = {
        {"", 0x0000},
        {"123456789", 0xBB3D},
        {"abc", 0x9738},
        {"a", 0xE8C1},
        {"aaaaaaaaaa", 0x2853},
        {"abcabcabcabcabc", 0xAD9B},
        {std::string(200, ' '), 0xDB56},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.text.data());
        EXPECT_EQ(crcUpdate(0, bytes, c.text.size()), c.crc) << '"' << c.text << '"';
        EXPECT_EQ(reference::crc16(Bytes(bytes, bytes + c.text.size())), c.crc) << '"' << c.text << '"';
    }
}

TEST(Crc, UpdateContinuesAcrossPiecesOfAnyLengthAndAlignment) {
    const Bytes data = enginetest::randomBytes(1000, 7);
    EXPECT_EQ(crcUpdate(0, data.data(), data.size()), reference::crc16(data));
    for (std::size_t start = 0; start < 9; ++start) {
        for (std::size_t length = 0; length < 40; ++length) {
            const Bytes piece(data.begin() + start, data.begin() + start + length);
            const uint16_t split = crcUpdate(crcUpdate(0, data.data(), start), data.data() + start, length);
            Bytes prefix(data.begin(), data.begin() + start + length);
            EXPECT_EQ(split, reference::crc16(prefix)) << start << "+" << length;
            EXPECT_EQ(crcUpdate(0, piece.data(), piece.size()), reference::crc16(piece)) << start << "+" << length;
        }
    }
}

// Long runs go 64 and then sixteen bytes at a time through carry-less products where the
// processor has them: every length around the steps of that path, at every alignment, from any
// CRC so far.
TEST(Crc, LongRunsAgreeWithTheBitwiseCrc) {
    const Bytes data = enginetest::randomBytes(5000, 11);
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t length : {63u, 64u, 65u, 79u, 80u, 81u, 95u, 96u, 127u, 128u, 129u, 143u, 144u, 177u, 191u, 192u,
                                   193u, 255u, 256u, 600u, 4096u, 4983u}) {
            const Bytes piece(data.begin() + start, data.begin() + start + length);
            EXPECT_EQ(crcUpdate(0, piece.data(), piece.size()), reference::crc16(piece)) << start << "+" << length;
            const Bytes withPrefix(data.begin(), data.begin() + start + length);
            EXPECT_EQ(crcUpdate(crcUpdate(0, data.data(), start), data.data() + start, length), reference::crc16(withPrefix))
                << start << "+" << length;
        }
    }
    const Bytes ones(4096, 0xFF), zeros(4096, 0x00);
    EXPECT_EQ(crcUpdate(0, ones.data(), ones.size()), reference::crc16(ones));
    Bytes afterCrc = zeros;  // a CRC so far acts as if added to the message's first two bytes
    afterCrc[0] = 0x34;
    afterCrc[1] = 0x12;
    EXPECT_EQ(crcUpdate(0x1234, zeros.data(), zeros.size()), reference::crc16(afterCrc));
}

// x^n modulo the polynomial is the CRC of a message whose only 1 is its first bit, n - 16
// places from its end: here bit 7 of the first of (n - 8) / 8 bytes, n = 8 k.
TEST(Crc, PowerRemaindersAreTheCrcsOfASingleBit) {
    for (int n : {16, 24, 64, 128, 192, 256, 1024}) {
        Bytes message(static_cast<std::size_t>(n - 8) / 8, 0);
        message[0] = 0x80;
        EXPECT_EQ(crcPowerRemainder(n), reference::crc16(message)) << n;
    }
}

class CrcBlock : public enginetest::EngineTest {};

TEST_F(CrcBlock, TicksOnceAndAddsTheBytes) {
    testCoder().ProgressMeter.nextMark = 0;
    testCoder().ProgressMeter.blockCount = 1;
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    crcBlock(testCoder(), digits, sizeof digits);
    EXPECT_EQ(testCoder().EngineIo.crc, 0xBB3D);
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 1u);
    EXPECT_EQ(enginetest::capturedMarks.size(), 1u);
}

TEST_F(CrcBlock, NoBytesNoTick) {
    testCoder().EngineIo.crc = 0x1234;
    crcBlock(testCoder(), nullptr, 0);
    EXPECT_EQ(testCoder().EngineIo.crc, 0x1234);
    EXPECT_EQ(testCoder().ProgressMeter.blocksDone, 0u);
}

}  // namespace
