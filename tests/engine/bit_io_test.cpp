// The bit writer's byte packing and the bit reader's refills, including the fill bytes past
// the end of the packed data.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/bit_io.h"
#include "engine/engine_io.h"
#include "engine/packed_output.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/host_files.h"

namespace {

using enginetest::Bytes;

class BitWriterTest : public enginetest::EngineTest {
protected:
    struct Put {
        int n;
        uint16_t code;
    };
    // The bytes written for the calls, then flushBits; and packedSize.
    Bytes written(const std::vector<Put>& puts, bool flush = true) {
        platform::Stream out;
        enginetest::openScratch("bits", {}, out);
        EngineIo.output = &out;
        EngineIo.packedSize = 0;
        mainCoder.bitWriter.reset();
        for (const Put& p : puts) putBits(mainCoder, p.n, p.code);
        if (flush) flushBits(mainCoder);
        EXPECT_TRUE(out.close());
        return testsupport::readHostBytes(enginetest::scratchPath("bits"));
    }
};

TEST_F(BitWriterTest, PacksCodesMostSignificantBitFirst) {
    struct Case {
        const char* what;
        std::vector<Put> puts;
        bool flush;
        std::string bytes;
        int waiting;
    } const cases[] = {
        {"16 bits with none waiting: both bytes, nothing left", {{16, 0xABCD}}, false, "AB CD", 0},
        {"flush with nothing waiting writes nothing", {}, true, "", 0},
        {"3 bits, flushed with zero bits", {{3, 0xA000}}, true, "A0", 0},
        {"8 bits make one byte", {{8, 0x5A00}}, false, "5A", 0},
        {"9 bits: a byte and one waiting", {{9, 0xC600}}, false, "C6", 1},
        {"7 then 16: two bytes at once", {{7, 0xFE00}, {16, 0x0001}}, false, "FE 00", 7},
        {"7 then 16, flushed", {{7, 0xFE00}, {16, 0x0001}}, true, "FE 00 02", 0},
        {"1 then 16 then 7", {{1, 0x8000}, {16, 0xFFFF}, {7, 0x0200}}, false, "FF FF 81", 0},
        {"symbol 0 three times after reset", {{9, 0xC600}, {8, 0xC500}, {7, 0xC200}}, true, "C6 62 E1", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(enginetest::hexOf(written(c.puts, c.flush)), c.bytes) << c.what;
        EXPECT_EQ(mainCoder.bitWriter.waitingBits(), c.waiting) << c.what;
        EXPECT_EQ(EngineIo.packedSize, enginetest::hexBytes(c.bytes).size()) << c.what;
    }
}

TEST_F(BitWriterTest, SameBytesAsThePlainWriterForAnyCalls) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 50; ++round) {
        std::vector<Put> puts;
        reference::PlainBitWriter plain;
        for (int i = 0; i < 200; ++i) {
            const int n = 1 + static_cast<int>(rng() % 16);
            const uint16_t code = static_cast<uint16_t>(rng() & (0xFFFF0000u >> n));
            puts.push_back({n, code});
            plain.putBits(n, code);
        }
        plain.flush();
        EXPECT_EQ(written(puts), plain.out) << "round " << round;
        EXPECT_EQ(EngineIo.packedSize, plain.out.size());
    }
}

class BitReaderTest : public enginetest::EngineTest {};

// Operations: 'S' reads a symbol bit, a digit n reads n bits.
std::vector<int> readAll(const Bytes& data, const std::string& ops) {
    platform::Stream in;
    enginetest::openScratch("bits-in", data, in);
    EngineIo.input = &in;
    mainCoder.bitReader.reset();
    std::vector<int> values;
    for (char op : ops) values.push_back(op == 'S' ? mainCoder.bitReader.readSymbolBit(in) : mainCoder.bitReader.readBits(in, op - '0'));
    return values;
}

std::vector<int> plainReadAll(const Bytes& data, const std::string& ops) {
    reference::PlainBitReader plain{data};
    std::vector<int> values;
    for (char op : ops) values.push_back(op == 'S' ? plain.symbolBit() : plain.bits(op - '0'));
    return values;
}

TEST_F(BitReaderTest, RefillsAndFillBytesPastTheEnd) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string ops;
        std::vector<int> values;
    } const cases[] = {
        {"bits of one byte, then the 0xFF of refill-16", "A5", "SSSSSSSSSS", {1, 0, 1, 0, 0, 1, 0, 1, 1, 1}},
        {"nothing at all reads as ones through refill-16", "", "SSSSSSSSSSSSSSSSSS",
         std::vector<int>(18, 1)},
        {"refill-8 past the end brings zeros", "", "S88", {1, 0xFF, 0xFE}},
        {"refill-8 tops up a word with 8 or fewer bits", "12 34 56", "SSSSSSSS8", {0, 0, 0, 1, 0, 0, 1, 0, 0x34}},
        {"no refill-8 while more than 8 bits wait", "12 34 56 78", "S8S", {0, 0x24, 0}},
        {"an emptied word is refilled at once", "FF 00 81", "SSSSSSSSSSSSSSSS8", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x81}},
        {"a position code's two reads", "00 00", "S81", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Bytes data = enginetest::hexBytes(c.bytes);
        EXPECT_EQ(readAll(data, c.ops), c.values) << c.what;
        EXPECT_EQ(plainReadAll(data, c.ops), c.values) << c.what;
    }
}

TEST_F(BitReaderTest, SameBitsAsThePlainReaderNearTheEnd) {
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        const Bytes data = enginetest::randomBytes(rng() % 12, static_cast<uint32_t>(round));
        std::string ops;
        for (int i = 0; i < 60; ++i) ops += rng() % 3 ? 'S' : static_cast<char>('1' + rng() % 8);
        EXPECT_EQ(readAll(data, ops), plainReadAll(data, ops)) << enginetest::hexOf(data) << " " << ops;
    }
}

}  // namespace
