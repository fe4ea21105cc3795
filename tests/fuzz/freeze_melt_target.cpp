// Freeze then melt gives the input back. The input is two files, one after the other, the
// first byte telling where the second begins (as a share of the rest): freezing the first
// leaves the window's carried bytes that the second one's freezing starts from, as two
// members in one archive do. Each must melt back to exactly its bytes, with the CRC and the
// packed size that freezing reported.
#include <algorithm>
#include <cstring>

#include "engine/coder_context.h"
#include "engine/crc.h"
#include "engine/decoders.h"
#include "engine/engine_io.h"
#include "engine/freeze.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void openOrFail(const std::filesystem::path& path, platform::OpenMode mode, platform::Stream& stream) {
    fuzz::check(platform::Stream::open(path.string(), mode, stream) == platform::Status::ok, "cannot open a scratch file");
}

// Opens the scratch file from for reading and to afresh, and points the engine at them for a
// member of size bytes, its CRC and packed size counted from zero.
void connect(const std::filesystem::path& from, const std::filesystem::path& to, std::size_t size,
             platform::Stream& input, platform::Stream& output) {
    openOrFail(from, platform::OpenMode::read, input);
    openOrFail(to, platform::OpenMode::createReadWrite, output);
    EngineIoRecord& io = fuzz::engineCoder().EngineIo;
    io.input = &input;
    io.output = &output;
    io.remaining = static_cast<int64_t>(size);
    io.crc = 0;
    io.packedSize = 0;
}

void roundTrip(const uint8_t* data, std::size_t size) {
    const std::filesystem::path inputPath = fuzz::scratchDirectory() / "INPUT";
    const std::filesystem::path packedPath = fuzz::scratchDirectory() / "PACKED";
    const std::filesystem::path meltedPath = fuzz::scratchDirectory() / "MELTED";
    fuzz::writeWholeFile(inputPath, data, size);
    CoderContext& coder = fuzz::engineCoder();

    platform::Stream input, packed;
    connect(inputPath, packedPath, size, input, packed);
    fuzz::check(!fuzz::runToExit([&] { freezeMember(coder); }), "freezing ended the process");
    fuzz::check(packed.close(), "cannot close the packed data");
    input.close();
    const uint16_t crc = coder.EngineIo.crc;
    const uint32_t packedSize = coder.EngineIo.packedSize;
    fuzz::check(crc == crcUpdate(0, data, size), "freezing reported a wrong CRC");
    fuzz::check(coder.EngineIo.frozenSize == size, "freezing read another number of bytes");
    fuzz::check(fuzz::readWholeFile(packedPath).size() == packedSize, "the packed size is not that written");

    platform::Stream packedAgain, melted;
    connect(packedPath, meltedPath, size, packedAgain, melted);
    fuzz::check(!fuzz::runToExit([&] { meltMember(coder); }), "melting ended the process");
    fuzz::check(melted.close(), "cannot close the melted data");
    packedAgain.close();
    fuzz::check(coder.EngineIo.remaining == 0, "melting did not end exactly at the original size");
    fuzz::check(coder.EngineIo.crc == crc, "melting gave another CRC");
    const fuzz::Bytes back = fuzz::readWholeFile(meltedPath);
    fuzz::check(back.size() == size && std::equal(back.begin(), back.end(), data), "melting did not give the input back");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::startEngineRun();
    const std::size_t rest = size - 1;
    const std::size_t split = rest * data[0] / 256;
    roundTrip(data + 1, split);
    roundTrip(data + 1 + split, rest - split);
    return 0;
}
