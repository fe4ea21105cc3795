// Shared helpers of the engine tests: scratch files behind platform streams, a clean engine
// state per test, the captured progress marks, and one-call freeze and melt of byte vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/coder_context.h"
#include "platform/stream.h"
#include "tests/engine/reference_coder.h"

namespace enginetest {

using Bytes = std::vector<uint8_t>;

// A directory of its own for the scratch files of one test program, removed at exit.
std::filesystem::path scratchPath(const std::string& name);
// A stream on a new scratch file holding contents, positioned at its start.
void openScratch(const std::string& name, const Bytes& contents, platform::Stream& stream);

// The marks tick() wrote since the test began.
extern std::string capturedMarks;

// The context the engine tests run the coders on, and the names its failures quote.
CoderContext& testCoder();
extern std::string readingName;
extern std::string writingName;

// Resets every engine record of testCoder() and routes progress marks into capturedMarks.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

struct FreezeResult {
    Bytes packed;
    uint16_t crc = 0;
    uint32_t packedSize = 0;
    uint32_t frozenSize = 0;
};
// Freezes input through scratch files; remaining defaults to the input's size.
FreezeResult freezeBytes(const Bytes& input);
FreezeResult freezeBytes(const Bytes& input, int64_t remaining);

struct DecodeResult {
    Bytes output;
    uint16_t crc = 0;
    int64_t remaining = 0;  // what the decoder left in its EngineIo.remaining
};
enum class Method { melt, lz5 };
DecodeResult decodeBytes(Method method, const Bytes& packed, uint32_t originalSize);

// A member decoded from hex bytes and what it gives: output, for a cut-off member only the
// bytes before the item that would need data past the packed bytes.
struct DecodeCase {
    const char* what;
    Method method;
    std::string packed;
    uint32_t size;
    Bytes output;
};
// Decodes the case and expects its output, the CRC of that output and the size not reached.
void expectDecodes(const DecodeCase& c);

// The reference coder's carried state, taken from the engine's window.
reference::CoderState engineCoderState();

// Data of many shapes, made from a seed so a failure can be replayed.
Bytes randomBytes(std::size_t size, uint32_t seed);
Bytes textLike(std::size_t size, uint32_t seed);
Bytes skewed(std::size_t size, uint32_t seed);  // a few very frequent symbols, many rare ones
Bytes repeatedBlock(std::size_t blockLength, std::size_t size, uint32_t seed);
Bytes hexBytes(const std::string& hex);  // "F6 FB BD E0"
std::string hexOf(const Bytes& bytes);

}  // namespace enginetest
