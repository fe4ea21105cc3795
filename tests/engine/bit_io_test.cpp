// The bit writer's byte packing.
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
using enginetest::testCoder;

// Runs a list of putBits calls through the shared test coder into a scratch file and reads that
// file back. The coder keeps its state between calls, so waitingBits and packedSize can still be
// checked after written returns.
class BitWriterTest : public enginetest::EngineTest {
protected:
    struct Put {
        int n;
        // Left-aligned: the top n bits are the code, so {3, 0xA000} writes 101.
        uint16_t code;
    };
    // The bytes written for the calls, then flushBits; and packedSize.
    Bytes written(const std::vector<Put>& puts, bool flush = true) {
        platform::Stream out;
        enginetest::openScratch("bits", {}, out);
        testCoder().EngineIo.output = &out;
        testCoder().EngineIo.packedSize = 0;
        // Drops bits that an earlier case without a flush left waiting; they would otherwise lead
        // this output.
        testCoder().bitWriter.reset();
        for (const Put& p : puts) putBits(testCoder(), p.n, p.code);
        if (flush) flushBits(testCoder());
        EXPECT_TRUE(out.close());
        return testsupport::readHostBytes(enginetest::scratchPath("bits"));
    }
};

// In "7 then 16" seven ones and 0x0001 make 23 bits: FE, 00 and seven waiting bits 0000001, which
// the flush fills up with one zero bit to 02.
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
        EXPECT_EQ(testCoder().bitWriter.waitingBits(), c.waiting) << c.what;
        // Only bytes written out are counted, not the waiting bits.
        EXPECT_EQ(testCoder().EngineIo.packedSize, enginetest::hexBytes(c.bytes).size()) << c.what;
    }
}

TEST_F(BitWriterTest, SameBytesAsThePlainWriterForAnyCalls) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(2024);
    for (int round = 0; round < 50; ++round) {
        std::vector<Put> puts;
        reference::PlainBitWriter plain;
        for (int i = 0; i < 200; ++i) {
            const int n = 1 + static_cast<int>(rng() % 16);
            // Shifted by n, the mask has just the top n of its low 16 bits set, 0xE000 for n = 3,
            // so the bits below the code are zero.
            const uint16_t code = static_cast<uint16_t>(rng() & (0xFFFF0000u >> n));
            puts.push_back({n, code});
            plain.putBits(n, code);
        }
        plain.flush();
        EXPECT_EQ(written(puts), plain.out) << "round " << round;
        // Must follow the call of written, which starts packedSize again from 0.
        EXPECT_EQ(testCoder().EngineIo.packedSize, plain.out.size());
    }
}

}  // namespace
