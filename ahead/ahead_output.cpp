/*
 * Carries one member's coded bytes from the helper that makes them to the main thread that writes
 * them out, and sets how much such work may pile up between the two. A helper calls open or
 * openMemberFile, codes into the stream it gets and then calls close; held, memberFile and the
 * writeOut methods rely on what close has settled. scratch_ tells that the bytes lie in a file,
 * memberFile_ that this file is the member's own, and bytesFrom hides the difference from the
 * writers. Failures on a helper are thrown, so that the main thread can still code the member
 * itself, while those met in writing out go to fatalError.
 */
#include "ahead/ahead_output.h"

#include <algorithm>

#include "core/messages.h"
#include "core/records.h"
#include "engine/byte_blocks.h"
#include "engine/engine_io.h"
#include "ahead/command_coder.h"
#include "platform/cores.h"
#include "platform/helper_files.h"

namespace {

// Jobs that count no memory, such as those of a melt that discards its data, are held back by this
// number and not by the memory budget.
constexpr std::size_t jobsInHand = 4096;
// The memory bound grows with the threads up to this many: more threads than that code more
// at once, not further ahead.
constexpr unsigned memoryThreads = 8;
// Members of more bytes than this are started first: each takes long enough to code (a
// millisecond and more) that, started just before the main thread comes to it at the end, it
// would keep the command waiting for it while the helpers have nothing left to do.
constexpr uint64_t heavyMember = uint64_t{32} << 10;
// What a member in a scratch file counts: two full members in memory.
constexpr uint64_t scratchFileCount = 2 * static_cast<uint64_t>(aheadMemoryBound);

}  // namespace

AheadLimits aheadLimits(unsigned helpers) {
    const unsigned threads = std::min(helpers + 1, memoryThreads);
    // With 3 helpers there are 4 threads, and 8 members of 2 MB give 16 MB; with 7 or more helpers
    // it stays at 16 members, 32 MB.
    const uint64_t memory = std::max(8u, 2 * threads) * static_cast<uint64_t>(aheadMemoryBound);
    return {jobsInHand, memory, aheadMemoryBound, heavyMember};
}

std::size_t memberFilesInHand() {
    constexpr std::size_t most = 256;
    // A limit of 400 open files gives 100, and from 1024 on the result stays at 256.
    return std::clamp<std::size_t>(platform::openFilesAllowed() / 4, 2, most);
}

uint64_t aheadMemoryOf(int64_t size) {
    // A member of exactly 2 MB counts as its size, one byte more as 4 MB; a negative size counts
    // as nothing. The comparison must stay the same as the one in open.
    return size > aheadMemoryBound ? scratchFileCount : static_cast<uint64_t>(std::max<int64_t>(size, 0));
}

CoderContext& AheadCoders::of(unsigned worker) const {
    std::unique_ptr<CoderContext>& coder = coders_[worker];
    if (!coder) coder = std::make_unique<CoderContext>();
    return *coder;
}

void prepareAheadCoder(CoderContext& coder) {
    resetCoder(coder);
    coder.markWriter = nullptr;
    coder.onFailure = throwCoderFailure;
    coder.ProgressMeter.nextMark = neverMark;
}

void reopenUnchanged(const std::string& hostPath, const platform::FileFacts& facts, platform::Stream& stream) {
    platform::Handle handle = platform::noHandle;
    if (platform::openFile(platform::HostPath{hostPath}, platform::OpenMode::read, handle) != platform::Status::ok)
        throwCoderFailure(errCannotRead);
    // Attached before the check, so that the stream owns the handle when the check throws. The
    // facts come from the open handle, not from the path, so a file put in its place in the
    // meantime is noticed too.
    stream.attach(handle);  // closes it again
    platform::FileFacts now;
    if (platform::fileFacts(handle, now) != platform::Status::ok || !(now == facts)) throwCoderFailure(errCannotRead);
}

platform::Stream& AheadOutput::open(int64_t size, const std::string& scratchDirectory) {
    stream_ = std::make_unique<platform::Stream>();
    scratch_ = size > aheadMemoryBound;
    if (!scratch_) {
        stream_->attachMemory(bytes_);
        return *stream_;
    }
    platform::Handle file = platform::noHandle;
    if (platform::createScratchFile(scratchDirectory, file) != platform::Status::ok) throwCoderFailure(errCannotWrite);
    stream_->attach(file);
    return *stream_;
}

platform::Stream* AheadOutput::openMemberFile(platform::Handle directory, const std::string& hostDirectory) {
    platform::Handle file = platform::noHandle;
    const platform::Status made = directory != platform::noHandle
                                      ? platform::createUnnamedOutputIn(directory, file)
                                      : platform::createUnnamedOutput(hostDirectory, file);
    // Nothing has been changed yet at this point, so the caller can still fall back on open.
    if (made != platform::Status::ok) return nullptr;
    stream_ = std::make_unique<platform::Stream>();
    stream_->attachAt(file, 0);
    scratch_ = memberFile_ = true;
    return stream_.get();
}

void AheadOutput::close() {
    if (!stream_->flush()) throwCoderFailure(errCannotWrite);
    // The length is taken after the flush, since bytes still buffered would be missing from it.
    if (memberFile_ && platform::regularFileLength(stream_->handle(), fileLength_) != platform::Status::ok)
        throwCoderFailure(errCannotWrite);
    // A stream over a file stays open, because the main thread reads back through it or takes its
    // handle.
    if (!scratch_) stream_.reset();
}

uint64_t AheadOutput::held() const {
    if (memberFile_) return 0;
    return scratch_ ? scratchFileCount : bytes_.capacity();
}

platform::Handle AheadOutput::memberFile(uint32_t count) const {
    // A file of any other length is not offered as it is; the caller then has its first count
    // bytes copied out instead.
    return memberFile_ && fileLength_ == count ? stream_->handle() : platform::noHandle;
}

void AheadOutput::handOver() {
    // From here on the bytes can no longer be read back, so writeOutMelted may only follow with no
    // destination.
    stream_->detach();
    memberFile_ = false;
}

const uint8_t* AheadOutput::bytesFrom(uint32_t from, uint32_t count, uint8_t* chunk, std::string_view sourceName) {
    if (!scratch_) return bytes_.data() + from;
    // Only the first piece seeks; each later one continues where the last read ended, so the
    // pieces must be asked for without gaps or repeats.
    if ((from == 0 && !stream_->seek(0)) || stream_->read(chunk, count) != count) fatalError(errCannotRead, sourceName);
    return chunk;
}

void AheadOutput::writeOutFrozen(platform::Stream& destination, uint32_t count, const std::vector<uint32_t>& trail,
                                 std::string_view sourceName) {
    uint8_t chunk[blockSize];
    uint32_t done = 0;
    auto putUpTo = [&](uint32_t end) {
        while (done < end) {
            const uint32_t n = std::min<uint32_t>(blockSize, end - done);
            if (!destination.putBytes(bytesFrom(done, n, chunk, sourceName), n))
                fatalError(errCannotWrite, FileState.writingName);
            done += n;
        }
    };
    CoderContext& coder = commandCoder();
    for (const uint32_t at : trail) {
        // With count 1000 and a trail of 300 and 700, bytes 0 to 299 go out, then a tick, 300 to
        // 699, a tick, and the rest after the loop. Equal entries tick again with no bytes between
        // them.
        putUpTo(std::min(at, count));
        tick(coder);
    }
    putUpTo(count);
}

void AheadOutput::writeOutMelted(platform::Stream* destination, uint32_t count, const std::vector<uint32_t>& trail,
                                 std::string_view sourceName) {
    std::vector<uint8_t> chunk(scratch_ ? outputWriteSize : 0);
    CoderContext& coder = commandCoder();
    if (destination) holdMarks(coder);
    std::size_t next = 0;
    for (uint32_t start = 0;; start += outputWriteSize) {
        // Added in 64 bits, as the sum could wrap for a count near 4 GB. A count of 0 makes the
        // first round the last: it ticks the whole trail and writes nothing.
        const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(count, uint64_t{start} + outputWriteSize));
        const bool last = end == count;
        // The helper's ticks of these blocks came while the output stood at their write's start.
        for (; next < trail.size() && (last || trail[next] < end); ++next) tick(coder);
        if (destination && end > start) {
            const uint8_t* bytes = bytesFrom(start, end - start, chunk.data(), sourceName);
            if (!writeHeldBlocks(coder, *destination, bytes, end - start))
                fatalError(errCannotWrite, FileState.writingName);
        }
        if (last) break;
    }
    endMarkHold(coder);
}
