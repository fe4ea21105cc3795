// The adaptive Huffman coder: codes after the reset, model updates and rebuilds against the
// plain model, codes longer than 16 bits, and the position code with its tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/bit_io.h"
#include "engine/engine_io.h"
#include "engine/huffman.h"
#include "engine/packed_input.h"
#include "engine/packed_output.h"
#include "engine/prefix_table.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/host_files.h"

namespace {

using enginetest::Bytes;
using enginetest::testCoder;

// Expands the bytes highest bit first and keeps the first count bits, which drops the padding of
// the last byte: a 9-bit code arrives in two bytes and the last 7 bits are cut off.
std::string bitsOf(const Bytes& bytes, std::size_t count) {
    std::string bits;
    for (uint8_t b : bytes)
        for (int i = 7; i >= 0; --i) bits += ((b >> i) & 1) ? '1' : '0';
    bits.resize(count);
    return bits;
}

// The inverse of bitsOf. A length that is no multiple of 8 is rounded up, and the unused low bits
// of the last byte stay zero: 14 bits give two bytes, the second ending in two zero bits.
Bytes bytesOfBits(const std::string& bits) {
    Bytes out((bits.size() + 7) / 8);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
}

// Compares the three tree arrays over the reference model's sizes, so both sides must number their
// nodes alike; two trees that merely give the same codes do not pass.
bool sameModel(const AdaptiveHuffmanRecord& h, const reference::Model& m) {
    return std::memcmp(h.freq, m.freq, sizeof m.freq) == 0 && std::memcmp(h.parentNode, m.parent, sizeof m.parent) == 0 &&
           std::memcmp(h.childNode, m.child, sizeof m.child) == 0;
}

// The entry at NodeCount + sym names the symbol's leaf; each step from there to the root is one
// bit of the code. It reads the tree as it is now, so ask before putSymbol, which updates the
// tree.
int codeLengthOf(int sym) {
    int length = 0;
    const uint16_t* const parent = testCoder().AdaptiveHuffman.parentNode;
    for (unsigned p = parent[NodeCount + sym]; p != RootNode; p = parent[p]) ++length;
    return length;
}

// A symbol's and a position's codes through the test context's bit writer, as the freeze
// encoder puts them.
void putSymbol(int sym) {
    // The output object lasts for one call, but the pending bits stay in the context's bitWriter,
    // so codes put one after another join without gaps.
    PackedOutput out(testCoder());
    encodeSymbol(testCoder().AdaptiveHuffman, testCoder().bitWriter, out, sym);
}
void putPosition(int position) {
    PackedOutput out(testCoder());
    encodePosition(testCoder().bitWriter, out, position);
}

class Huffman : public enginetest::EngineTest {
protected:
    platform::Stream out;
    // Runs body with the bit writer going to a scratch file; the bytes written and flushed.
    template <class Body>
    Bytes encoded(Body body) {
        // Each call starts from a fresh tree, an empty bit writer and a packed size of zero, so
        // results do not depend on earlier calls. The flush must come before the close, or the
        // last partial byte would be missing from the file that is read back.
        enginetest::openScratch("codes", {}, out);
        testCoder().EngineIo.output = &out;
        testCoder().EngineIo.packedSize = 0;
        resetHuffman(testCoder().AdaptiveHuffman);
        testCoder().bitWriter.reset();
        body();
        flushBits(testCoder());
        EXPECT_TRUE(out.close());
        return testsupport::readHostBytes(enginetest::scratchPath("codes"));
    }
    platform::Stream in;
    std::unique_ptr<PackedInput> packedIn;
    WideBitReader bits;
    // Decoding as the melt decoder does: through the prefix table, the young tree's until a
    // rebuild, from a reader topped up before each item.
    void startDecoding(const Bytes& packed) {
        // The tree is reset before the table is built, since the table is derived from it. Encoder
        // and decoder share the context's one tree, so starting to decode discards the state the
        // encoder left.
        enginetest::openScratch("codes-in", packed, in);
        testCoder().EngineIo.input = &in;
        resetHuffman(testCoder().AdaptiveHuffman);
        buildPrefixTable(testCoder().prefixTable, testCoder().AdaptiveHuffman, youngTreeBits);
        const ReadFailure fatal{[](void*) { failCoder(testCoder(), errCannotRead); }, nullptr};
        packedIn = std::make_unique<PackedInput>(in, testCoder().EngineIo.packedLimit, fatal);
        // Drops bits still buffered from an earlier decoding.
        bits = WideBitReader{};
    }
    int nextSymbol() {
        bits.topUp(*packedIn);
        AdaptiveHuffmanRecord& h = testCoder().AdaptiveHuffman;
        PrefixTableRecord& table = testCoder().prefixTable;
        // The width is chosen anew for each symbol, because a rebuild during the previous one may
        // have changed the table from the young to the settled width.
        return table.bits == youngTreeBits ? decodeSymbol<youngTreeBits>(h, table, bits)
                                           : decodeSymbol<settledTreeBits>(h, table, bits);
    }
    int nextPosition() {
        bits.topUp(*packedIn);
        return static_cast<int>(decodePosition(bits));
    }
};

// After the reset, symbols from 116 on have the 8-bit code sym - 116 (255 gives 139, 10001011),
// and those below have the 9-bit code 396 + sym (0 gives 396, 110001100). The 198 short and 116
// long codes fill the code space exactly: 198/256 + 116/512 = 1.
TEST_F(Huffman, CodesRightAfterTheReset) {
    struct Case {
        int sym;
        std::string code;
    } const cases[] = {
        {0, "110001100"}, {115, "111111111"}, {116, "00000000"}, {255, "10001011"},
        {256, "10001100"}, {313, "11000101"}, {1, "110001101"}, {117, "00000001"},
    };
    for (const Case& c : cases) {
        const Bytes bytes = encoded([&] { putSymbol(c.sym); });
        EXPECT_EQ(bitsOf(bytes, c.code.size()), c.code) << c.sym;
        EXPECT_EQ(bytes.size(), (c.code.size() + 7) / 8);
        startDecoding(bytes);
        EXPECT_EQ(nextSymbol(), c.sym);
    }
    // Coding and decoding the cases has changed the tree, so it is reset again before the initial
    // lengths are measured.
    resetHuffman(testCoder().AdaptiveHuffman);
    for (int sym = 0; sym < SymbolCount; ++sym) EXPECT_EQ(codeLengthOf(sym), sym < 116 ? 9 : 8) << sym;
}

TEST_F(Huffman, SymbolZeroThreeTimesAndTheDecoderFollowsTheEncoder) {
    std::vector<AdaptiveHuffmanRecord> encoderStates;
    const Bytes bytes = encoded([&] {
        for (int i = 0; i < 3; ++i) {
            putSymbol(0);
            // A copy is needed because decoding later works on the same record.
            encoderStates.push_back(testCoder().AdaptiveHuffman);
        }
    });
    // The code shrinks as the symbol gains weight: 9, then 8, then 7 bits, 24 in all.
    EXPECT_EQ(bitsOf(bytes, 24), "110001100" "11000101" "1100001");
    startDecoding(bytes);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nextSymbol(), 0);
        EXPECT_EQ(std::memcmp(&testCoder().AdaptiveHuffman, &encoderStates[i], sizeof(AdaptiveHuffmanRecord)), 0)
            << "after symbol " << i;
    }
}

TEST_F(Huffman, UpdatesAndRebuildsAsThePlainModel) {
    std::mt19937 rng(5);
    resetHuffman(testCoder().AdaptiveHuffman);
    reference::Model plain;
    int rebuilds = 0;
    for (int i = 0; i < 200000; ++i) {
        // Three draws in four fall on the first 40 symbols and the rest on all of them, so the
        // weights become uneven while rare symbols still occur.
        const int sym = rng() % 4 ? static_cast<int>(rng() % 40) : static_cast<int>(rng() % SymbolCount);
        // Counted before the update, because updateModel itself rebuilds on entry when the root is
        // full; afterwards the root is already lowered.
        if (testCoder().AdaptiveHuffman.freq[RootNode] >= MaxFreq) ++rebuilds;
        updateModel(testCoder().AdaptiveHuffman, sym);
        plain.update(sym);
        if (i % 997 == 0) {
            ASSERT_TRUE(sameModel(testCoder().AdaptiveHuffman, plain)) << "after update " << i;
            ASSERT_TRUE(huffmanTreeIsSound(testCoder().AdaptiveHuffman)) << "after update " << i;
        }
    }
    // Covers the updates after the last sample, which falls at 199400.
    EXPECT_TRUE(sameModel(testCoder().AdaptiveHuffman, plain));
    EXPECT_GE(rebuilds, 5);
}

// The melt decoder's table of the codes' first bits, repaired at each exchange near the root
// and built anew with the tree, is at every step what walks of the tree give; one that missed
// its repairs is found out.
TEST_F(Huffman, PrefixTableFollowsEveryUpdateAndRebuild) {
    std::mt19937 rng(17);
    AdaptiveHuffmanRecord& h = testCoder().AdaptiveHuffman;
    PrefixTableRecord& table = testCoder().prefixTable;
    resetHuffman(testCoder().AdaptiveHuffman);
    buildPrefixTable(table, h, youngTreeBits);  // the rebuilds give the settled tree's
    ASSERT_TRUE(prefixTableIsSound(table, h));
    // This copy is never repaired. It must turn out unsound within the first 2000 updates, which
    // shows that prefixTableIsSound can tell a stale table from a current one.
    PrefixTableRecord unrepaired = table;
    int rebuilds = 0;
    bool unrepairedFoundOut = false;
    // Two updates in three pick from a group of 12 symbols whose start moves by 37 every 20000
    // updates: 0 to 11 first, then 37 to 48, wrapping at SymbolCount.
    for (int i = 0; i < 300000; ++i) {
        // Shifting favourites: the top of the tree keeps changing.
        const int sym = rng() % 3 ? static_cast<int>((i / 20000 * 37 + rng() % 12) % SymbolCount)
                                  : static_cast<int>(rng() % SymbolCount);
        if (h.freq[RootNode] >= MaxFreq) ++rebuilds;
        updateModel(h, sym, PrefixTableWatch(table));
        if (i < 2000) {
            unrepairedFoundOut = unrepairedFoundOut || !prefixTableIsSound(unrepaired, h);
            ASSERT_TRUE(prefixTableIsSound(table, h)) << "after update " << i;
        } else if (i % 101 == 0) {
            ASSERT_TRUE(prefixTableIsSound(table, h)) << "after update " << i;
        }
    }
    EXPECT_TRUE(prefixTableIsSound(table, h));
    EXPECT_TRUE(unrepairedFoundOut);
    EXPECT_GE(rebuilds, 5);
}

TEST_F(Huffman, RootReaching0x8000RebuildsBeforeTheNextUpdate) {
    resetHuffman(testCoder().AdaptiveHuffman);
    // The leaf's node is found through the symbol's parentNode entry; its freq is the symbol's
    // weight.
    auto leafWeight = [](int sym) {
        const AdaptiveHuffmanRecord& h = testCoder().AdaptiveHuffman;
        return h.freq[h.parentNode[NodeCount + sym]];
    };
    for (int i = 0; i < 4; ++i) updateModel(testCoder().AdaptiveHuffman, 'a');                     // weight 5
    // The root starts at 314, one for each symbol. Four updates of 'a' and 32450 of 300 bring it
    // to exactly 0x8000, and the checks below show that nothing has been halved yet.
    for (int i = 0; i < 0x8000 - 314 - 4; ++i) updateModel(testCoder().AdaptiveHuffman, 300);      // the rest of the weight
    EXPECT_EQ(testCoder().AdaptiveHuffman.freq[RootNode], 0x8000);
    EXPECT_EQ(leafWeight('a'), 5);
    EXPECT_EQ(leafWeight(300), 0x8000 - 313 - 4);
    updateModel(testCoder().AdaptiveHuffman, 'c');
    EXPECT_EQ(leafWeight('a'), 3);  // odd weights round up
    EXPECT_EQ(leafWeight('b'), 1);  // and 1 stays 1
    EXPECT_EQ(leafWeight(300), (0x8000 - 313 - 4 + 1) / 2);
    EXPECT_EQ(leafWeight('c'), 2);  // halved to 1, then counted
    // The halved weights add up to the new root: 3 for 'a', 16226 for 300, 2 for 'c' and 1 for
    // each of the other 311 symbols, 16542 in all.
    EXPECT_EQ(testCoder().AdaptiveHuffman.freq[RootNode], 3 + (0x8000 - 313 - 4 + 1) / 2 + 2 + 311);
    EXPECT_TRUE(huffmanTreeIsSound(testCoder().AdaptiveHuffman));
}

TEST_F(Huffman, CodesLongerThan16BitsGoOutWholeAndComeBack) {
    // Weights growing like the Fibonacci numbers, each 313 times as heavy as all the unused
    // symbols together, hang those symbols deep below the root.
    std::vector<int> symbols;
    // Here a runs through 1, 1, 2, 3, 5, 8, 13, 21, 34, so the nine symbols 20, 33, up to 124 make
    // 88 * 313 = 27544 entries.
    for (int sym = 0, a = 1, b = 1; sym < 9; ++sym, b = a + b, a = b - a)
        for (int i = 0; i < 313 * a; ++i) symbols.push_back(sym * 13 + 20);
    std::shuffle(symbols.begin(), symbols.end(), std::mt19937(11));
    // Added after the shuffle, so that these rare symbols are coded once the heavy weights have
    // built up and their codes are long.
    for (int sym = 200; sym < 314; sym += 3) symbols.push_back(sym);
    // A vector's own range may not be inserted into itself, hence the copy. The first pass brings
    // the root only to 314 + 27582 = 27896, below 0x8000; the second crosses it.
    const std::vector<int> firstPass = symbols;
    symbols.insert(symbols.end(), firstPass.begin(), firstPass.end());  // on through rebuilds
    int longest = 0;
    const Bytes bytes = encoded([&] {
        for (int sym : symbols) {
            longest = std::max(longest, codeLengthOf(sym));
            putSymbol(sym);
        }
    });
    // Makes sure the data really produces the long codes this test is about.
    EXPECT_GT(longest, 16);
    EXPECT_EQ(bytes, reference::encodeSymbols(symbols));
    startDecoding(bytes);
    for (std::size_t i = 0; i < symbols.size(); ++i) ASSERT_EQ(nextSymbol(), symbols[i]) << "symbol " << i;
}

// The upper six bits of a position get a prefix code of 3 to 8 bits and the lower six follow as
// they are: 767 is 11 * 64 + 63, so 10001 and then 111111.
TEST_F(Huffman, PositionCodes) {
    struct Case {
        int position;
        std::string bits;
    } const cases[] = {
        {0, "000" "000000"},       {63, "000" "111111"},       {64, "0010" "000000"},
        {255, "0100" "111111"},    {256, "01010" "000000"},    {767, "10001" "111111"},
        {768, "100100" "000000"},  {1535, "101111" "111111"}, {1536, "1100000" "000000"},
        {3071, "1110111" "111111"}, {3072, "11110000" "000000"}, {4095, "11111111" "111111"},
    };
    for (const Case& c : cases) {
        const Bytes bytes = encoded([&] { putPosition(c.position); });
        EXPECT_EQ(bitsOf(bytes, c.bits.size()), c.bits) << c.position;
        EXPECT_EQ(testCoder().EngineIo.packedSize, (c.bits.size() + 7) / 8);
        // Decodes the listed bits, not the encoder's output, so that an error shared by both
        // directions would still show.
        startDecoding(bytesOfBits(c.bits));
        EXPECT_EQ(nextPosition(), c.position);
    }
    // Every position comes back, whatever precedes it in the bit stream.
    std::vector<int> all;
    for (int p = 0; p < 4096; ++p) all.push_back(p);
    const Bytes bytes = encoded([&] {
        for (int p : all) {
            // The three bits 101, left-aligned in the word, go before each position. With codes of
            // 9 to 14 bits, the items start at varying places within a byte.
            putBits(testCoder(), 3, 0xA000);
            putPosition(p);
        }
    });
    startDecoding(bytes);
    for (int p : all) {
        bits.topUp(*packedIn);
        bits.skip(3);
        ASSERT_EQ(nextPosition(), p);
    }
}

// The tables are built from the code lengths; here they are checked against the codes listed
// by range and against a bit-by-bit prefix search.
TEST(PositionCodeTables, AgreeWithTheCodesListedByRange) {
    // Codes stand left-aligned in a byte, so neighbours of one length differ by 1 << (8 - length),
    // and each range starts where the one before ends: the 4-bit codes 0x20, 0x30, 0x40 are
    // followed by 0x50.
    for (int u = 0; u < 64; ++u) {
        int code, length;
        if (u == 0) {
            code = 0x00, length = 3;
        } else if (u <= 3) {
            code = 0x20 + 0x10 * (u - 1), length = 4;
        } else if (u <= 11) {
            code = 0x50 + 8 * (u - 4), length = 5;
        } else if (u <= 23) {
            code = 0x90 + 4 * (u - 12), length = 6;
        } else if (u <= 47) {
            code = 0xC0 + 2 * (u - 24), length = 7;
        } else {
            code = 0xF0 + (u - 48), length = 8;
        }
        EXPECT_EQ(posCode[u], code) << u;
        EXPECT_EQ(posCodeLength[u], length) << u;
    }
    // Only the first posCodeLength bits are compared. Byte 0x8F shifted right by 3 is 17, as is
    // code 0x88 of value 11, so its entries must be 11 and 5. One owner for every byte means that
    // no code begins another and none of the code space is left over.
    for (int b = 0; b < 256; ++b) {
        int owners = 0;
        for (int u = 0; u < 64; ++u) {
            const int shift = 8 - posCodeLength[u];
            if ((b >> shift) == (posCode[u] >> shift)) {
                ++owners;
                EXPECT_EQ(posHighOfByte[b], u) << b;
                EXPECT_EQ(posLengthOfByte[b], posCodeLength[u]) << b;
            }
        }
        EXPECT_EQ(owners, 1) << "byte " << b << " begins exactly one code";
    }
}

}  // namespace
