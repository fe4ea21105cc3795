// meltMember and unpackLz5Member on arbitrary packed data and sizes. The input's first byte
// picks the method (bit 0), with the next two the original size asked for (bits 1-2 on top of
// 16, so the output stays below 256 KiB) and how many of the last bytes lie behind the
// member's packed bytes (bits 3-7), as the next header does; the rest is the file the member
// stands in. Whatever the data: the output is at most the size asked for plus the rest of one
// match, and no more than its packed bytes can expand to; the context's EngineIo.crc is the
// CRC of exactly the bytes written; nothing behind the member's packed bytes is read.
#include <algorithm>

#include "engine/coder_context.h"
#include "engine/crc.h"
#include "engine/decoders.h"
#include "engine/dictionary.h"
#include "engine/engine_io.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t controlBytes = 3;
// The most a packed byte can give: a match of 60 from one bit of symbol code and nine of
// position (melt; -lz5- gives less); and the fill bits the last code may take past the end.
constexpr int64_t mostPerPackedByte = 8 * 60 / 10;
constexpr int64_t fillBytes = 4;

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
    const bool melt = (data[0] & 1) == 0;
    const int64_t asked = data[1] | data[2] << 8 | (data[0] >> 1 & 3) << 16;
    const std::size_t fileSize = size - controlBytes;
    const uint32_t packedLimit = static_cast<uint32_t>(fileSize - std::min<std::size_t>(data[0] >> 3, fileSize));

    const std::filesystem::path packedPath = fuzz::scratchDirectory() / "PACKED";
    const std::filesystem::path outputPath = fuzz::scratchDirectory() / "OUTPUT";
    fuzz::writeWholeFile(packedPath, data + controlBytes, fileSize);
    platform::Stream packed, output;
    openOrFail(packedPath, platform::OpenMode::read, packed);
    openOrFail(outputPath, platform::OpenMode::createReadWrite, output);
    CoderContext& coder = fuzz::startEngineRun();
    coder.EngineIo.input = &packed;
    coder.EngineIo.output = &output;
    coder.EngineIo.remaining = asked;
    coder.EngineIo.packedLimit = packedLimit;
    const std::optional<int> exitCode = fuzz::runToExit([&] {
        if (melt)
            meltMember(coder);
        else
            unpackLz5Member(coder);
    });
    fuzz::check(!exitCode, "a decoder ended the process");
    fuzz::check(output.close(), "cannot close the output");
    fuzz::check(packed.tell() <= packedLimit, "a decoder read behind the member's packed bytes");
    packed.close();

    const fuzz::Bytes written = fuzz::readWholeFile(outputPath);
    const int64_t length = static_cast<int64_t>(written.size());
    fuzz::check(length <= asked + (melt ? meltOverrun : lz5Overrun), "more output than asked for");
    fuzz::check(length <= mostPerPackedByte * (packedLimit + fillBytes) + MaxMatch,
                "more output than the packed bytes can give");
    fuzz::check(crcUpdate(0, written.data(), written.size()) == coder.EngineIo.crc, "the CRC is not that of the output");
    return 0;
}
