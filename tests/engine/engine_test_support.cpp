/*
 * Runs the engine's coders on byte vectors by way of scratch files and one shared coder context.
 * The fixture resets that context around each test and points it at the global names and the mark
 * capture. The freeze and decode helpers open streams, fill in the context's I/O record, run one
 * member, close the streams and read the output file back. They don't reset the rest of the
 * context, so what one call leaves there is present for the next. Seeded generators supply the
 * input data.
 */
#include "tests/engine/engine_test_support.h"

#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include "engine/decoders.h"
#include "engine/engine_io.h"
#include "engine/engine_io_internal.h"
#include "engine/freeze.h"
#include "platform/console.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace enginetest {

std::string capturedMarks;
std::string readingName;
std::string writingName;

namespace {

// The context takes a plain function to write marks, so the captured text has to live in a global.
void captureMark(char mark) { capturedMarks.push_back(mark); }

void openOrFail(const std::filesystem::path& path, platform::OpenMode mode, platform::Stream& stream) {
    // ASSERT_EQ needs a function returning void, hence the stream as a parameter. A failure leaves
    // only this helper, and the caller goes on.
    ASSERT_EQ(platform::Stream::open(path.string(), mode, stream), platform::Status::ok) << path;
}

}  // namespace

std::filesystem::path scratchPath(const std::string& name) {
    // Made on first use and kept until the program exits, so a name gives the same path in each
    // call and reopening it replaces the earlier contents.
    static testsupport::TempDir directory;
    return directory.file(name);
}

void openScratch(const std::string& name, const Bytes& contents, platform::Stream& stream) {
    const auto path = scratchPath(name);
    testsupport::writeHostFile(path, contents);
    openOrFail(path, platform::OpenMode::readWrite, stream);
}

CoderContext& testCoder() {
    static const auto coder = std::make_unique<CoderContext>();
    return *coder;
}

void EngineTest::SetUp() {
    CoderContext& coder = testCoder();
    resetCoder(coder);
    // Set after the reset, so marks appear only in tests that ask for them.
    coder.ProgressMeter.nextMark = neverMark;
    coder.readingName = &readingName;
    coder.writingName = &writingName;
    capturedMarks.clear();
    coder.markWriter = captureMark;
}

void EngineTest::TearDown() { resetCoder(testCoder()); }

FreezeResult freezeBytes(const Bytes& input) { return freezeBytes(input, static_cast<int64_t>(input.size())); }

FreezeResult freezeBytes(const Bytes& input, int64_t remaining) {
    CoderContext& coder = testCoder();
    EngineIoRecord& io = coder.EngineIo;
    platform::Stream in, out;
    openScratch("freeze-in", input, in);
    openOrFail(scratchPath("freeze-out"), platform::OpenMode::createReadWrite, out);
    io.input = &in;
    io.output = &out;
    io.remaining = remaining;
    io.crc = 0;
    io.packedSize = 0;
    freezeMember(coder);
    // Closing comes before reading the file back, and its result is checked because pending bytes
    // may fail to be written only here.
    EXPECT_TRUE(out.close());
    in.close();
    // Both streams end with this function while the context lives on, so it must not keep their
    // addresses.
    io.input = io.output = nullptr;
    return {testsupport::readHostBytes(scratchPath("freeze-out")), io.crc, io.packedSize, io.frozenSize};
}

void expectDecodes(const DecodeCase& c) {
    const DecodeResult result = decodeBytes(c.method, hexBytes(c.packed), c.size);
    EXPECT_EQ(hexOf(result.output), hexOf(c.output)) << c.what;
    EXPECT_EQ(result.crc, reference::crc16(c.output)) << c.what;
    // A cut-off member leaves the bytes it didn't reach: a size of 10 with 4 bytes of output
    // leaves 6.
    EXPECT_EQ(result.remaining, c.size - static_cast<int64_t>(c.output.size())) << c.what;
}

DecodeResult decodeBytes(Method method, const Bytes& packed, uint32_t originalSize) {
    CoderContext& coder = testCoder();
    EngineIoRecord& io = coder.EngineIo;
    platform::Stream in, out;
    openScratch("decode-in", packed, in);
    openOrFail(scratchPath("decode-out"), platform::OpenMode::createReadWrite, out);
    io.input = &in;
    io.output = &out;
    io.remaining = originalSize;
    io.crc = 0;
    if (method == Method::melt) {
        meltMember(coder);
    } else {
        unpackLz5Member(coder);
    }
    EXPECT_TRUE(out.close());
    in.close();
    io.input = io.output = nullptr;
    return {testsupport::readHostBytes(scratchPath("decode-out")), io.crc, io.remaining};
}

reference::CoderState engineCoderState() {
    reference::CoderState state;
    const CarriedBytes carried = carriedBytes(testCoder().SlidingWindow);
    // The carried bytes must be at least as long as twins, whose size sets the length copied.
    std::memcpy(state.twins, carried.data(), sizeof state.twins);
    return state;
}

Bytes randomBytes(std::size_t size, uint32_t seed) {
    // The standard fixes this generator's sequence, so a seed gives the same bytes on every
    // platform.
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

Bytes textLike(std::size_t size, uint32_t seed) {
    static const char* const words[] = {"the", "archive", "member", "window", "of", "and", "frozen",
                                        "melt", "code", "tree", "\n", "a", "to", "is", "bytes", "position"};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < size) {
        const char* w = words[rng() % std::size(words)];
        out.insert(out.end(), w, w + std::strlen(w));
        out.push_back(rng() % 7 == 0 ? ',' : ' ');
    }
    // The last word may overshoot the size, so it is cut off here.
    out.resize(size);
    return out;
}

Bytes skewed(std::size_t size, uint32_t seed) {
    // Symbol weights falling geometrically: the Huffman tree grows deeper than 16 levels.
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) {
        int v = 0;
        while (v < 40 && (rng() & 1)) ++v;
        // v runs from 0 to 40, each step half as likely as the one before, giving symbols 1, 6, 11
        // up to 201, which fit a byte.
        b = static_cast<uint8_t>(v * 5 + 1);
    }
    return out;
}

// blockLength must not be 0 when size is above 0, since an empty block would never fill the
// output.
Bytes repeatedBlock(std::size_t blockLength, std::size_t size, uint32_t seed) {
    const Bytes block = randomBytes(blockLength, seed);
    Bytes out;
    while (out.size() < size) out.insert(out.end(), block.begin(), block.end());
    out.resize(size);
    return out;
}

Bytes hexBytes(const std::string& hex) {
    std::istringstream in(hex);
    Bytes out;
    unsigned value = 0;
    while (in >> std::hex >> value) out.push_back(static_cast<uint8_t>(value));
    return out;
}

std::string hexOf(const Bytes& bytes) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (i) out += ' ';
        out += buf;
    }
    return out;
}

}  // namespace enginetest
