// What the helpers that freeze or melt ahead share: where a member's bytes go (memory, or past
// a bound a private scratch file), how much of that the jobs in hand may hold, the coder
// contexts they work on, and how the main thread writes the bytes out with the member's
// progress marks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/coder_context.h"
#include "ahead/workers.h"
#include "platform/helper_files.h"
#include "platform/stream.h"

// A member of more bytes than this goes into a scratch file, not into memory; the main thread,
// while it waits for a helper, takes on only members up to this size.
inline constexpr int64_t aheadMemoryBound = int64_t{2} << 20;
// The pool's limits for so many helpers: at most 4096 jobs in hand, holding at most about two
// full members in memory per thread (the main thread's too; of eight threads at most), eight
// at least, beyond which only the next job for each helper starts; the main thread
// takes on members up to aheadMemoryBound while it waits; members from 32 KB on start first.
AheadLimits aheadLimits(unsigned helpers);
// What a member of size bytes counts against the budget: its bytes, and one in a scratch file
// as two full members in memory, so that at most about one per thread waits on the disk.
uint64_t aheadMemoryOf(int64_t size);
// While the helpers write the members' own files, each of which holds a descriptor until the
// main thread takes it, in directories held open for them: the jobs in hand and the
// directories held at most, 256 each, and together never more than half the descriptors
// the process may have, leaving the main thread its own.
std::size_t memberFilesInHand();

// One context for each helper and one for the main thread, which it uses while it waits. Each
// is made on its worker's first member, by that worker's own thread: the set-up before the
// helpers start makes none (a context is a few hundred KB to clear), and a thread that codes
// nothing never has one.
class AheadCoders {
public:
    explicit AheadCoders(unsigned helpers) : coders_(helpers + 1) {}
    // Both on worker's own thread only: no two threads touch the same entry.
    CoderContext& of(unsigned worker) const;
    void release(unsigned worker) { coders_[worker].reset(); }  // as the worker ends

private:
    mutable std::vector<std::unique_ptr<CoderContext>> coders_;
};
// A context set for a helper's member: every record as new, no marks drawn (the main thread
// draws them), failures thrown as CoderFailure.
void prepareAheadCoder(CoderContext& coder);

// In a helper's job: the file at hostPath opened anew as stream, which must be the very file,
// unchanged, that facts were taken from. Throws CoderFailure (a read error) otherwise.
void reopenUnchanged(const std::string& hostPath, const platform::FileFacts& facts, platform::Stream& stream);

// A helper's output for one member.
class AheadOutput {
public:
    // The stream to code size bytes into: over memory, or a scratch file in scratchDirectory
    // (a host path). Throws CoderFailure when no scratch file can be had.
    platform::Stream& open(int64_t size, const std::string& scratchDirectory);
    // The stream to code into the member's own unnamed file, which the main thread may put in
    // its place as it is: made in the directory open as directory, else (noHandle) in
    // hostDirectory; nullptr when none can be made there.
    platform::Stream* openMemberFile(platform::Handle directory, const std::string& hostDirectory);
    // After coding: every byte in its place (a stream over memory is let go). Throws
    // CoderFailure when that fails.
    void close();
    // What it holds against the jobs' memory budget: the bytes in memory, or what a scratch
    // file counts (aheadMemoryOf); a member's own file, in no memory, nothing.
    uint64_t held() const;
    // The member's own file, after close, when it holds exactly count bytes: else noHandle.
    platform::Handle memberFile(uint32_t count) const;
    // The member's file given up to whoever took its handle from memberFile.
    void handOver();
    // On the main thread, the first count bytes put into destination as the one-thread
    // program puts them, with the member's ticks between the same bytes (trail: the output's
    // length at each tick of the helper): a frozen member's bytes one at a time into the new
    // archive, a melted member's 16 blocks a write with their marks held until it is done
    // (none written, only ticked, for t: destination nullptr). A scratch file that cannot be
    // read back is a read error quoting sourceName; a failed write one quoting
    // FileState.writingName.
    void writeOutFrozen(platform::Stream& destination, uint32_t count, const std::vector<uint32_t>& trail,
                        std::string_view sourceName);
    void writeOutMelted(platform::Stream* destination, uint32_t count, const std::vector<uint32_t>& trail,
                        std::string_view sourceName);

private:
    // The count bytes from from on, taken in order: in memory, or read back from the scratch
    // file into chunk.
    const uint8_t* bytesFrom(uint32_t from, uint32_t count, uint8_t* chunk, std::string_view sourceName);

    std::vector<uint8_t> bytes_;
    std::unique_ptr<platform::Stream> stream_;
    bool scratch_ = false;      // in a file: a scratch file, or the member's own
    bool memberFile_ = false;  // the member's own file
    int64_t fileLength_ = 0;   // its length once closed
};
