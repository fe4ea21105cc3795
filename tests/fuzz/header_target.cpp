// The header reader and the first-header search on arbitrary bytes. The input is an archive
// file; it is walked as the listing walks it, once from its first byte and once from where
// the first-header search puts it. Every header taken is exactly the file's bytes at its
// place, passes its checksum, holds its name within its own bytes, and reads as zero beyond.
#include <cstring>

#include "core/messages.h"
#include "core/records.h"
#include "driver/start_run.h"
#include "format/member_header.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Ends quietly at the first header refused or seek that fails, since damaged input is expected;
// only a header that was accepted can fail a property.
void walk(platform::Stream& stream, const uint8_t* data, std::size_t size) {
    MemberHeader header;
    for (;;) {
        const int64_t at = stream.tell();
        if (!readHeader(stream, header)) return;
        // Must come before the memcmp below, which reads length() bytes at data + at: with 30
        // input bytes, a header of 22 at offset 10 would end at 32 and fails here.
        fuzz::check(at >= 0 && static_cast<std::size_t>(at) + header.length() <= size, "a header beyond the file");
        fuzz::check(stream.tell() == at + static_cast<int64_t>(header.length()), "the stream is not after the header");
        fuzz::check(std::memcmp(header.bytes, data + at, header.length()) == 0, "the header differs from the file");
        fuzz::check(header.size() >= 20 && header.size() <= maxHeaderSize, "a header size out of range");
        fuzz::check(headerChecksum(header) == header.bytes[headerField::checksum], "a header with a wrong checksum");
        fuzz::check(headerField::name + header.nameLength() <= header.length(), "a name beyond the header");
        // The same header object serves every round, so bytes left from a longer header before a
        // shorter one would show up here.
        for (std::size_t i = header.length(); i < headerBufferSize; ++i)
            fuzz::check(header.bytes[i] == 0, "a byte beyond the header is not zero");
        // A zero byte inside the name field ends the string early, hence at most the field's
        // length and not equal to it.
        const std::size_t nameLength = std::strlen(memberName);
        fuzz::check(nameLength <= static_cast<std::size_t>(header.nameLength()) && nameLength < memberNameSize,
                    "the member name is longer than its field");
        fuzz::check(std::memcmp(memberName, header.bytes + headerField::name, nameLength) == 0,
                    "the member name differs from its field");
        fuzz::check(bareName >= memberName && bareName <= memberName + nameLength, "the bare name is outside the name");
        if (!stream.seekBy(header.packedSize())) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    startRun();
    const std::filesystem::path path = fuzz::scratchDirectory() / "ARCHIVE.ZRV";
    fuzz::writeWholeFile(path, data, size);

    platform::Stream stream;
    fuzz::check(platform::Stream::open(path.string(), platform::OpenMode::read, stream) == platform::Status::ok,
                "cannot open the scratch archive");
    walk(stream, data, size);
    stream.close();

    // The search takes no argument, so the archive's name has to be in CommandLine before the
    // call.
    CommandLine.archiveName = path.string();
    platform::Stream* found = nullptr;
    const std::optional<int> exitCode = fuzz::runToExit([&] { found = &findFirstHeader(); });
    if (exitCode) {
        fuzz::check(*exitCode == 2, "the search ended with an exit code other than 2");
        return 0;
    }
    // The offset must lie inside the input before candidate[0] can be read.
    const int64_t at = found->tell();
    fuzz::check(at >= 0 && at < static_cast<int64_t>(firstHeaderSearchLength) && static_cast<std::size_t>(at) < size, "a first header beyond the prefix");
    const uint8_t* candidate = data + at;
    // The first byte counts the bytes after the two leading ones: at offset 20 of a 50-byte file,
    // 28 just fits and 29 fails.
    fuzz::check(static_cast<std::size_t>(at) + 2 + candidate[0] <= size, "a first header cut by the end of the file");
    // Summed here without headerChecksum, as a second opinion; only the low eight bits count, so a
    // sum of 300 must be stored as 44.
    unsigned sum = 0;
    for (int i = 0; i < candidate[0]; ++i) sum += candidate[2 + i];
    fuzz::check(static_cast<uint8_t>(sum) == candidate[1], "a first header with a wrong checksum");
    walk(*found, data, size);
    found->close();
    // Cleared so that the program state does not keep pointing at the stream just closed.
    FileState.archiveStream = nullptr;
    return 0;
}
