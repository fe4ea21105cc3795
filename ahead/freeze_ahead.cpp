#include "ahead/freeze_ahead.h"

#include <memory>
#include <string>
#include <vector>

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

class FreezeAhead;

namespace {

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

}  // namespace

class FreezeAhead : public AheadSource {
public:
    FreezeAhead(const UpdatePlan& plan, unsigned helpers);

    // On a helper: the job of the plan's next freeze step, with the carried bytes it starts
    // from.
    std::unique_ptr<AheadJob> next() override;
    void helperEnds(unsigned helper) override { coders_.release(helper); }
    bool write(std::size_t step, std::string_view path, platform::Stream& file, uint32_t originalSize);
    // After the command's last member: what the pool found.
    AheadCounts counts();

    CoderContext& coder(unsigned worker) const { return coders_.of(worker); }
    const std::string& scratchDirectory() const { return scratchDirectory_; }

private:
    // The helper's file must be the very file the member is made of, as it is now, and a
    // member short enough to depend on the carried bytes must have started from the true ones.
    static bool fits(const FrozenFile& job, platform::Stream& file, uint32_t originalSize);

    // The freeze steps by their index in the plan, each with the host path a helper opens
    // (found here, on the main thread).
    struct Freeze {
        std::size_t step;
        std::string hostPath;
    };
    static std::vector<Freeze> freezesOf(const UpdatePlan& plan);

    const std::vector<Freeze> freezes_;
    const std::string scratchDirectory_;
    AheadCoders coders_;
    std::size_t made_ = 0;     // the source's place in freezes_
    CarriedBytes foretold_{};  // what the files made so far leave
    uint64_t refused_ = 0;     // helpers' freezes that were not the member's
    WorkerPool pool_;          // last: its helpers are gone before the rest
};

std::vector<FreezeAhead::Freeze> FreezeAhead::freezesOf(const UpdatePlan& plan) {
    std::vector<Freeze> freezes;
    freezes.reserve(plan.freezeSteps);
    for (std::size_t i = 0; i < plan.steps.size(); ++i)
        if (plan.steps[i].kind == StepKind::freeze) freezes.push_back({i, platform::hostPath(plan.steps[i].path)});
    return freezes;
}

FreezeAhead::FreezeAhead(const UpdatePlan& plan, unsigned helpers)
    : freezes_(freezesOf(plan)),
      scratchDirectory_(platform::hostPath(SwitchFlags.WorkDirectory)),
      coders_(helpers),
      foretold_(carriedBytes(commandCoder().SlidingWindow)),
      pool_(*this, helpers, aheadLimits(helpers)) {}

std::unique_ptr<AheadJob> FreezeAhead::next() {
    while (made_ < freezes_.size()) {
        const Freeze& freeze = freezes_[made_++];
        platform::Handle handle = platform::noHandle;
        if (platform::openFile(platform::HostPath{freeze.hostPath}, platform::OpenMode::read, handle) !=
            platform::Status::ok)
            continue;
        platform::Stream file;
        file.attachAt(handle, 0);  // closes it again; just opened, it stands at 0
        auto job = std::make_unique<FrozenFile>();
        if (platform::fileFacts(handle, job->facts) != platform::Status::ok) continue;
        const int64_t size = job->facts.size;
        // Grown past a member's size since the plan saw it: the main thread leaves it out.
        if (size >= memberSizeLimit) continue;
        job->key = freeze.step;
        job->work = static_cast<uint64_t>(size);
        job->memory = aheadMemoryOf(size);
        job->owner = this;
        job->hostPath = &freeze.hostPath;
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

bool FreezeAhead::write(std::size_t step, std::string_view path, platform::Stream& file, uint32_t originalSize) {
    const std::unique_ptr<AheadJob> taken = pool_.take(step);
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
    counts.refused = refused_;
    return counts;
}

FreezingAhead::FreezingAhead(const UpdatePlan& plan) {
    const unsigned threads = codingThreads();
    if (threads > 1 && plan.freezeSteps > 1) ahead_ = std::make_unique<FreezeAhead>(plan, threads - 1);
}

FreezingAhead::~FreezingAhead() {
    if (ahead_ && aheadCountsWanted()) reportAheadCounts("freeze", ahead_->counts());
}

bool FreezingAhead::write(std::size_t step, std::string_view path, platform::Stream& file, uint32_t originalSize) {
    return ahead_ && ahead_->write(step, path, file, originalSize);
}
