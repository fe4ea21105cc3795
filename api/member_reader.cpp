/*
 * Gives one member's original bytes in pieces and judges its length and CRC at the end. With
 * stored_ set, each read goes to the archive and extends the CRC; otherwise the constructor
 * decodes everything into memory or a scratch file, and reads copy from there. read moves given_
 * towards available_, and when they meet judgeEnd runs. The archive and the entry are held by
 * reference, so both must outlive the reader.
 */
#include "api/member_reader.h"

#include <algorithm>
#include <new>

#include "ahead/ahead_output.h"
#include "api/api_error.h"
#include "core/texts.h"
#include "engine/coder_context.h"
#include "engine/crc.h"
#include "engine/decoders.h"
#include "platform/helper_files.h"

namespace {

// The coder's failure as the library reports it.
int codeOfCoderFailure(int fatalErrorNumber) {
    return fatalErrorNumber == errCannotRead ? ZRV_ERR_READ : ZRV_ERR_MEMORY;
}

}  // namespace

MemberReader::MemberReader(const ArchiveReader& archive, const MemberEntry& member, bool testing)
    : archive_(archive), member_(member), stored_(methodIndex(member.header) == methodStored ||
                                                  methodIndex(member.header) == methodLz4) {
    const MemberHeader& header = member.header;
    if (methodIndex(header) < 0) failWith(ZRV_ERR_METHOD, member.name, member.headerOffset);
    if (stored_) {
        // As the program copies a stored member: its original size, cut to its packed bytes.
        available_ = std::min(header.originalSize(), header.packedSize());
        cutShort_ = available_ < header.originalSize();
        return;
    }
    decode(testing);
}

MemberReader::~MemberReader() { scratch_.close(); }

void MemberReader::decode(bool testing) {
    const MemberHeader& header = member_.header;
    platform::Handle own = platform::noHandle;
    // Decoding moves a stream position, so it gets a handle of its own and leaves the shared one
    // to reads by offset.
    if (platform::reopenForReading(archive_.handle(), own) != platform::Status::ok)
        failWith(ZRV_ERR_READ, member_.name, member_.dataOffset);
    platform::Stream input;
    input.attach(own);
    if (!input.seek(member_.dataOffset)) failWith(ZRV_ERR_READ, member_.name, member_.dataOffset);

    // A damaged member may run a match past its size; the bytes past it are dropped after.
    const int64_t most = int64_t{header.originalSize()} + meltOverrun;
    platform::Stream memory;
    platform::Stream* output = &memory;
    if (testing || most <= int64_t{ZRV_STREAM_MEMORY_BOUND}) {
        if (!testing) decoded_.reserve(static_cast<std::size_t>(most));
        memory.attachMemory(decoded_);
    } else {
        platform::Handle scratch = platform::noHandle;
        if (platform::createScratchFile(platform::temporaryDirectory(), scratch) != platform::Status::ok)
            failWith(ZRV_ERR_MEMORY, member_.name);
        scratch_.attach(scratch);
        output = &scratch_;
    }

    auto coder = std::make_unique<CoderContext>();
    prepareAheadCoder(*coder);
    coder->discard = testing;
    EngineIoRecord& io = coder->EngineIo;
    io.input = &input;
    io.output = output;
    io.remaining = header.originalSize();
    io.packedLimit = header.packedSize();
    try {
        decodeByMethod(*coder, methodIndex(header));
        // Buffered bytes must reach the scratch file before reads by its handle. A failed flush
        // takes the same way out as a decoder's failure and is reported as ZRV_ERR_MEMORY.
        if (!output->flush()) throwCoderFailure(errCannotWrite);
    } catch (const CoderFailure& failure) {
        failWith(codeOfCoderFailure(failure.fatalErrorNumber), member_.name, member_.dataOffset);
    }
    crc_ = io.crc;
    cutShort_ = io.remaining > 0;
    // remaining may end below zero after an overrun: for a size of 100, a remaining of -5 gives
    // 100 available bytes, and one of 30 gives 70.
    available_ = static_cast<uint32_t>(int64_t{header.originalSize()} - std::max<int64_t>(io.remaining, 0));
    if (testing) available_ = 0;  // nothing kept to give: only the judgement at the end
}

std::size_t MemberReader::read(uint8_t* destination, std::size_t count) {
    if (ended_) judgeEnd();
    const std::size_t wanted = std::min<std::size_t>(count, available_ - given_);
    const std::size_t got = wanted > 0 ? readBytes(destination, wanted) : 0;
    given_ += static_cast<uint32_t>(got);
    // A read of 0 bytes does not end the member, so an empty one is judged by the first read that
    // asks for something.
    if (given_ == available_ && count > 0) {
        ended_ = true;
        judgeEnd();
    }
    return got;
}

void MemberReader::readToEnd() {
    uint8_t chunk[platform::Stream::defaultBufferSize * 4];
    while (read(chunk, sizeof chunk) > 0) {
    }
}

std::size_t MemberReader::readBytes(uint8_t* destination, std::size_t count) {
    if (stored_) {
        const int64_t at = member_.dataOffset + given_;
        const long got = platform::readFileAt(archive_.handle(), at, destination, count);
        if (got < 0) failWith(ZRV_ERR_READ, member_.name, at);
        crc_ = crcUpdate(crc_, destination, static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < count) {
            // The file ends inside the member's data: what it holds is all there is.
            available_ = given_ + static_cast<uint32_t>(got);
            // read then adds these bytes to given_, which meets the lowered available_, so this
            // same read throws ZRV_ERR_TRUNCATED.
            cutShort_ = true;
        }
        return static_cast<std::size_t>(got);
    }
    if (scratch_.isOpen()) {
        const long got = platform::readFileAt(scratch_.handle(), given_, destination, count);
        // available_ counts bytes that were decoded, so a short read of the scratch file is a
        // failure and not an end.
        if (got < 0 || static_cast<std::size_t>(got) != count) failWith(ZRV_ERR_READ, member_.name);
        return count;
    }
    std::copy_n(decoded_.data() + given_, count, destination);
    return count;
}

void MemberReader::judgeEnd() {
    // Length is judged before the CRC, since missing bytes would usually spoil the CRC as well and
    // hide the real cause.
    if (cutShort_) failWith(ZRV_ERR_TRUNCATED, member_.name, member_.dataOffset);
    const MemberHeader& header = member_.header;
    if (header.hasCrc() && crc_ != header.crc()) failWith(ZRV_ERR_CRC, member_.name, member_.headerOffset);
}
