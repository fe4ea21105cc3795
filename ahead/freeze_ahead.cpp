#include "ahead/freeze_ahead.h"

#include <memory>
#include <optional>
#include <string>

#include "core/messages.h"
#include "core/records.h"
#include "engine/coder_context.h"
#include "engine/freeze.h"
#include "ahead/ahead_counts.h"
#include "ahead/ahead_output.h"
#include "ahead/carried_bytes.h"
#include "ahead/command_coder.h"
#include "ahead/workers.h"
#include "platform/helper_files.h"
#include "platform/path.h"

namespace {

// The main thread looks this far into the plan for the file it is at.
constexpr std::size_t planLookAhead = 64;

class FreezeAhead;

// One file frozen by a helper, and what the encoder left.
struct FrozenFile : AheadJob {
    const FreezeAhead* owner = nullptr;
    const std::string* hostPath = nullptr;
    platform::FileFacts facts;  // as the source saw the file
    CarriedBytes start{};

    AheadOutput packed;
    uint16_t crc = 0;
    uint32_t packedSize = 0;
    uint32_t frozenSize = 0;
    std::vector<uint32_t> trail;  // where the progress ticks came in the packed bytes
    CarriedBytes end{};

    void run(unsigned worker) override;
};

class FreezeAhead : public AheadSource {
public:
    FreezeAhead(std::vector<PlannedFreeze> plan, unsigned helpers);

    // On a helper: the next file of the plan that will be frozen, with the carried bytes it
    // starts from.
    std::unique_ptr<AheadJob> next() override;
    void helperEnds(unsigned helper) override { coders_.release(helper); }
    bool write(std::string_view path, platform::Stream& file, uint32_t originalSize);
    // After the command's last member: what the pool found, with the members not in the plan
    // counted as missed.
    AheadCounts counts();

    CoderContext& coder(unsigned worker) const { return coders_.of(worker); }
    const std::string& scratchDirectory() const { return scratchDirectory_; }

private:
    // The helper's file must be the very file the member is made of, as it is now, and a
    // member short enough to depend on the carried bytes must have started from the true ones.
    static bool fits(const FrozenFile& job, platform::Stream& file, uint32_t originalSize);
    bool isArchive(const platform::FileFacts& facts) const {
        return archive_ && archive_->device == facts.device && archive_->inode == facts.inode;
    }

    const std::vector<PlannedFreeze> plan_;
    const std::string scratchDirectory_;
    const std::optional<platform::FileFacts> archive_;  // the old archive: never frozen here
    AheadCoders coders_;
    std::size_t made_ = 0;     // the source's place in the plan
    CarriedBytes foretold_{};  // what the files made so far leave
    std::size_t passed_ = 0;   // the main thread's place in the plan
    uint64_t unplanned_ = 0;   // members the main thread found no place in the plan for
    uint64_t refused_ = 0;     // helpers' freezes that were not the member's
    WorkerPool pool_;          // last: its helpers are gone before the rest
};

FreezeAhead* active = nullptr;

uint32_t timeOf(platform::DosStamp stamp) { return static_cast<uint32_t>(stamp.date) << 16 | stamp.time; }

std::optional<platform::FileFacts> factsOf(const platform::Stream* stream) {
    platform::FileFacts facts;
    if (!stream || platform::fileFacts(stream->handle(), facts) != platform::Status::ok) return std::nullopt;
    return facts;
}

FreezeAhead::FreezeAhead(std::vector<PlannedFreeze> plan, unsigned helpers)
    : plan_(std::move(plan)),
      scratchDirectory_(platform::hostPath(SwitchFlags.WorkDirectory)),
      archive_(factsOf(FileState.archiveStream)),
      coders_(helpers),
      foretold_(carriedBytes(commandCoder().SlidingWindow)),
      pool_(*this, helpers, aheadLimits(helpers)) {}

std::unique_ptr<AheadJob> FreezeAhead::next() {
    while (made_ < plan_.size()) {
        const std::size_t index = made_++;
        const PlannedFreeze& entry = plan_[index];
        platform::Handle handle = platform::noHandle;
        const platform::HostPath path{entry.hostPath};
        if (platform::openFile(path, platform::OpenMode::read, handle) != platform::Status::ok) continue;
        platform::Stream file;
        file.attachAt(handle, 0);  // closes it again; just opened, it stands at 0
        auto job = std::make_unique<FrozenFile>();
        if (platform::fileFacts(handle, job->facts) != platform::Status::ok) continue;
        const int64_t size = job->facts.size;
        // Files that the command does not freeze, or freezes in no time (an empty one).
        if (size == 0 || size >= memberSizeLimit || isArchive(job->facts)) continue;
        if (entry.memberTime && *entry.memberTime >= timeOf(job->facts.stamp)) continue;
        job->key = index;
        job->work = static_cast<uint64_t>(size);
        job->memory = aheadMemoryOf(size);
        job->owner = this;
        job->hostPath = &entry.hostPath;
        job->start = foretold_;
        if (!carryThrough(foretold_, handle, static_cast<uint64_t>(size))) continue;
        return job;
    }
    return nullptr;
}

void FrozenFile::run(unsigned worker) {
    // The file again, as the source saw it.
    platform::Stream input;
    reopenUnchanged(*hostPath, facts, input);

    CoderContext& coder = owner->coder(worker);
    prepareAheadCoder(coder);
    setCarriedBytes(coder.SlidingWindow, start);
    EngineIoRecord& io = coder.EngineIo;
    io.input = &input;
    io.output = &packed.open(facts.size, owner->scratchDirectory());
    io.remaining = facts.size;
    io.inputLimit = static_cast<uint32_t>(facts.size);  // the length the source saw, as the main thread's freeze
    coder.tickTrail = &trail;
    freezeMember(coder);
    coder.tickTrail = nullptr;
    packed.close();
    memory = packed.held();
    crc = io.crc;
    packedSize = io.packedSize;
    frozenSize = io.frozenSize;
    end = carriedBytes(coder.SlidingWindow);
}

bool FreezeAhead::write(std::string_view path, platform::Stream& file, uint32_t originalSize) {
    std::size_t index = passed_;
    const std::size_t limit = std::min(plan_.size(), passed_ + planLookAhead);
    while (index < limit && plan_[index].path != path) ++index;
    if (index == limit) {  // not in the plan: no helper has it
        ++unplanned_;
        return false;
    }
    passed_ = index + 1;

    const std::unique_ptr<AheadJob> taken = pool_.take(index);
    auto* job = static_cast<FrozenFile*>(taken.get());
    if (!job) return false;
    if (!fits(*job, file, originalSize)) {
        ++refused_;
        return false;
    }

    job->packed.writeOutFrozen(*FileState.tempArchiveStream, job->packedSize, job->trail, path);
    CoderContext& coder = commandCoder();
    EngineIoRecord& io = coder.EngineIo;
    io.crc = job->crc;
    io.packedSize = job->packedSize;
    io.frozenSize = job->frozenSize;
    setCarriedBytes(coder.SlidingWindow, job->end);
    return true;
}

bool FreezeAhead::fits(const FrozenFile& job, platform::Stream& file, uint32_t originalSize) {
    if (job.failed) return false;
    platform::FileFacts now;
    if (platform::fileFacts(file.handle(), now) != platform::Status::ok || !(now == job.facts) ||
        static_cast<int64_t>(originalSize) != job.facts.size)
        return false;
    return job.frozenSize >= carriedBytesMatterBelow || job.start == carriedBytes(commandCoder().SlidingWindow);
}

AheadCounts FreezeAhead::counts() {
    AheadCounts counts = pool_.counts();
    counts.steps += unplanned_;
    counts.missed += unplanned_;
    counts.refused = refused_;
    return counts;
}

}  // namespace

FreezingAhead::FreezingAhead(std::vector<PlannedFreeze> (*plan)()) {
    const unsigned threads = codingThreads();
    if (threads <= 1) return;
    std::vector<PlannedFreeze> files = plan();
    if (files.size() > 1) active = new FreezeAhead(std::move(files), threads - 1);
}

FreezingAhead::~FreezingAhead() {
    if (active && aheadCountsWanted()) reportAheadCounts("freeze", active->counts());
    delete active;
    active = nullptr;
}

bool writeFrozenAhead(std::string_view path, platform::Stream& file, uint32_t originalSize) {
    return active && active->write(path, file, originalSize);
}
