// meltMember and unpackLz5Member on arbitrary packed data and sizes. The input's first byte
// picks the method (bit 0) and, with the next two, the original size asked for (18 bits, so
// the output stays below 256 KiB); the rest is the packed data. Whatever the data, the output
// is at most the size asked for plus the rest of one match, and EngineIo.crc is the CRC of
// exactly the bytes written.
#include "engine/crc.h"
#include "engine/decoders.h"
#include "engine/dictionary.h"
#include "engine/engine_io.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t controlBytes = 3;
constexpr int64_t longestLz5Match = 18;

void openOrFail(const std::filesystem::path& path, platform::OpenMode mode, platform::Stream& stream) {
    fuzz::check(platform::Stream::open(path.string(), mode, stream) == platform::Status::ok, "cannot open a scratch file");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < controlBytes) return 0;
    fuzz::resetProgramState();
    const bool melt = (data[0] & 1) == 0;
    const int64_t asked = data[1] | data[2] << 8 | (data[0] >> 1 & 3) << 16;

    const std::filesystem::path packedPath = fuzz::scratchDirectory() / "PACKED";
    const std::filesystem::path outputPath = fuzz::scratchDirectory() / "OUTPUT";
    fuzz::writeWholeFile(packedPath, data + controlBytes, size - controlBytes);
    platform::Stream packed, output;
    openOrFail(packedPath, platform::OpenMode::read, packed);
    openOrFail(outputPath, platform::OpenMode::createReadWrite, output);
    EngineIo.input = &packed;
    EngineIo.output = &output;
    EngineIo.remaining = asked;
    const std::optional<int> exitCode = fuzz::runToExit([&] {
        if (melt)
            meltMember();
        else
            unpackLz5Member();
    });
    fuzz::check(!exitCode, "a decoder ended the process");
    fuzz::check(output.close(), "cannot close the output");
    packed.close();

    const fuzz::Bytes written = fuzz::readWholeFile(outputPath);
    const int64_t longestMatch = melt ? MaxMatch : longestLz5Match;
    fuzz::check(static_cast<int64_t>(written.size()) <= asked + longestMatch - 1, "more output than asked for");
    fuzz::check(crcUpdate(0, written.data(), written.size()) == EngineIo.crc, "the CRC is not that of the output");
    return 0;
}
