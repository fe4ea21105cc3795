#include "ahead/melt_ahead.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/messages.h"
#include "core/records.h"
#include "engine/coder_context.h"
#include "engine/decoders.h"
#include "format/archive_walk.h"
#include "plan/reading_plan.h"
#include "ahead/ahead_counts.h"
#include "ahead/ahead_output.h"
#include "ahead/command_coder.h"
#include "ahead/workers.h"
#include "platform/helper_files.h"
#include "platform/path.h"

namespace {

// A directory that the command's outputs go to, open for the helpers to make files in.
struct OutputDirectory {
    explicit OutputDirectory(platform::Handle open) : handle(open) {}
    ~OutputDirectory() { platform::closeFile(handle); }
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;

    const platform::Handle handle;
};

// One member melted by a helper, and what the decoder left.
struct MeltedMember : AheadJob {
    const MeltAhead* owner = nullptr;
    MemberHeader header;
    int method = 0;
    int64_t dataOffset = 0;
    std::string outputDirectory;  // of the member's output path (DOS), with switch m's files
    std::shared_ptr<const OutputDirectory> madeIn;  // where its file was made; none: the target

    AheadOutput output;
    uint32_t produced = 0;  // bytes of output (none kept for t)
    uint16_t crc = 0;
    int64_t remaining = 0;
    std::vector<uint32_t> trail;  // where the progress ticks came in the output

    void run(unsigned worker) override;
};

}  // namespace

class MeltAhead : public AheadSource {
public:
    MeltAhead(platform::Stream& archive, const ReadingPlan& plan, bool discard, bool intoFiles, unsigned helpers);

    // On a helper: the next member of the second walk that the plan has the command decode.
    std::unique_ptr<AheadJob> next() override;
    void helperEnds(unsigned helper) override;
    bool write(int64_t dataOffset, const MemberHeader& header, platform::Stream& output,
               const MemberFileTaker& takeFile);
    AheadFile fileFor(int64_t dataOffset, const MemberHeader& header);
    bool knowsDirectory(const std::string& dosDirectory) const;
    void outputsGoTo(const std::string& dosDirectory, platform::Handle directory);
    // On a helper: the directory dosDirectory, when outputsGoTo named it and it is held.
    std::shared_ptr<const OutputDirectory> directoryFor(const std::string& dosDirectory) const;
    // After the command's last member: what the pool found.
    AheadCounts counts();

    bool discards() const { return discard_; }
    CoderContext& coder(unsigned worker) const { return coders_.of(worker); }
    const std::string& scratchDirectory() const { return scratchDirectory_; }
    bool intoFiles() const { return intoFiles_; }
    // The target directory (a host path), where the helpers make the members' files that go
    // to no directory of outputsGoTo.
    const std::string& targetDirectory() const { return targetDirectory_; }
    // The worker's own stream on the archive, opened at its first member and kept, as the
    // very file the command reads, unchanged since it was opened: a member costs one check,
    // not an opening. Throws CoderFailure (a read error) otherwise.
    platform::Stream& archive(unsigned worker) const;

private:
    const ReadingPlan& plan_;
    const bool discard_;  // the melted data only run through the CRC, and are not kept
    const std::string archivePath_;
    const std::string scratchDirectory_;
    const bool intoFiles_;
    const std::string targetDirectory_;
    // The directories that outputsGoTo named, by DOS path, the first named first to go once
    // memberFilesInHand are held; under directoryLock_.
    mutable std::mutex directoryLock_;
    std::map<std::string, std::shared_ptr<const OutputDirectory>> directories_;
    std::deque<std::string> directoryOrder_;
    // The member that fileFor came to (its data offset), and the job it took for it (perhaps
    // none), until write comes to the member.
    std::optional<int64_t> offeredAt_;
    std::unique_ptr<AheadJob> offered_;
    AheadCoders coders_;
    const std::vector<std::unique_ptr<platform::Stream>> archives_;  // one for each worker
    platform::FileFacts archiveFacts_;
    platform::Stream walk_;                 // the archive for the second walk of its headers
    std::unique_ptr<ArchiveWalk> headers_;  // that walk; none once it has ended
    uint64_t refused_ = 0;                  // helpers' melts that were not the member's
    uint64_t filesTaken_ = 0;               // helpers' files that became the member's output
    WorkerPool pool_;                       // last: its helpers are gone before the rest
};

namespace {

// The archive open a second time, the very file of the command's stream: a second stream
// for the walk, and its facts, which each helper's own opening must match.
bool openAgain(const std::string& hostPath, platform::Stream& archive, platform::Stream& again,
               platform::FileFacts& facts) {
    platform::FileFacts original;
    platform::Handle handle = platform::noHandle;
    if (platform::fileFacts(archive.handle(), original) != platform::Status::ok ||
        platform::openFile(platform::HostPath{hostPath}, platform::OpenMode::read, handle) != platform::Status::ok)
        return false;
    again.attach(handle);
    return platform::fileFacts(handle, facts) == platform::Status::ok && facts == original;
}

// The second walk, from the first header on, the same way as the command's own.
std::unique_ptr<ArchiveWalk> walkFrom(platform::Stream& walk, int64_t firstHeader) {
    if (!walk.seek(firstHeader)) return nullptr;
    return std::make_unique<ArchiveWalk>(walk, ArchiveWalk::Role::helper);
}

// With the members' own files the pool holds a descriptor for each job done, not memory.
AheadLimits meltLimits(unsigned helpers, bool intoFiles) {
    AheadLimits limits = aheadLimits(helpers);
    if (intoFiles) limits.jobs = std::min(limits.jobs, memberFilesInHand());
    return limits;
}

// Whether the helper's melt is of the member of this header: not failed, the very header.
bool fits(const MeltedMember& job, const MemberHeader& header) {
    return !job.failed && std::memcmp(job.header.bytes, header.bytes, header.length()) == 0;
}

std::vector<std::unique_ptr<platform::Stream>> streamsFor(unsigned helpers) {
    std::vector<std::unique_ptr<platform::Stream>> streams;
    for (unsigned i = 0; i <= helpers; ++i) streams.push_back(std::make_unique<platform::Stream>());
    return streams;
}

}  // namespace

MeltAhead::MeltAhead(platform::Stream& archive, const ReadingPlan& plan, bool discard, bool intoFiles,
                     unsigned helpers)
    : plan_(plan),
      discard_(discard),
      archivePath_(platform::hostPath(CommandLine.archiveName)),
      scratchDirectory_(platform::hostPath(SwitchFlags.WorkDirectory)),
      intoFiles_(intoFiles && !discard),
      targetDirectory_(intoFiles_ ? platform::hostPath(plan.target()) : std::string()),
      coders_(helpers),
      archives_(streamsFor(helpers)),
      headers_(openAgain(archivePath_, archive, walk_, archiveFacts_) ? walkFrom(walk_, archive.tell()) : nullptr),
      pool_(*this, helpers, meltLimits(helpers, intoFiles_)) {}

std::unique_ptr<AheadJob> MeltAhead::next() {
    while (headers_) {
        auto job = std::make_unique<MeltedMember>();
        if (!headers_->next(job->header)) break;
        const MemberHeader& header = job->header;
        const std::optional<PlannedMember> planned = plan_.foresee(header);
        if (!planned || !ReadingPlan::worthMeltingAhead(*planned, header)) continue;
        job->dataOffset = headers_->dataOffset();
        job->method = methodIndex(header);
        job->key = static_cast<uint64_t>(job->dataOffset);
        job->work = header.originalSize();
        job->memory = discard_ || intoFiles_ ? 0 : aheadMemoryOf(header.originalSize());
        job->owner = this;
        if (intoFiles_)
            job->outputDirectory = planned->outputPath.substr(0, platform::lastComponentStart(planned->outputPath));
        return job;
    }
    headers_.reset();
    return nullptr;
}

void MeltAhead::helperEnds(unsigned helper) {
    coders_.release(helper);
    archives_[helper]->close();
}

platform::Stream& MeltAhead::archive(unsigned worker) const {
    platform::Stream& archive = *archives_[worker];
    if (archive.readFailed()) archive.close();  // opened anew, as for the first member
    if (!archive.isOpen()) {
        reopenUnchanged(archivePath_, archiveFacts_, archive);
    } else {
        platform::FileFacts now;
        if (platform::fileFacts(archive.handle(), now) != platform::Status::ok || !(now == archiveFacts_))
            throwCoderFailure(errCannotRead);
    }
    return archive;
}

void MeltedMember::run(unsigned worker) {
    platform::Stream& archive = owner->archive(worker);
    if (!archive.seek(dataOffset)) throwCoderFailure(errCannotRead);

    CoderContext& coder = owner->coder(worker);
    prepareAheadCoder(coder);
    const bool discard = owner->discards();
    coder.discard = discard;
    EngineIoRecord& io = coder.EngineIo;
    io.input = &archive;
    // A damaged member may run a match past its size; discarding writes nothing at all.
    const int64_t most = discard ? 0 : int64_t{header.originalSize()} + meltOverrun;
    platform::Stream* memberFile = nullptr;
    if (!discard && owner->intoFiles()) {
        madeIn = owner->directoryFor(outputDirectory);
        memberFile = output.openMemberFile(madeIn ? madeIn->handle : platform::noHandle, owner->targetDirectory());
        if (!memberFile) madeIn.reset();
    }
    io.output = memberFile ? memberFile : &output.open(most, owner->scratchDirectory());
    io.remaining = header.originalSize();
    io.packedLimit = header.packedSize();
    coder.tickTrail = &trail;
    decodeByMethod(coder, method);
    coder.tickTrail = nullptr;
    output.close();
    memory = output.held();
    produced = discard ? 0 : static_cast<uint32_t>(int64_t{header.originalSize()} - io.remaining);
    crc = io.crc;
    remaining = io.remaining;
}

std::shared_ptr<const OutputDirectory> MeltAhead::directoryFor(const std::string& dosDirectory) const {
    const std::lock_guard<std::mutex> lock(directoryLock_);
    const auto found = directories_.find(dosDirectory);
    return found != directories_.end() ? found->second : nullptr;
}

bool MeltAhead::knowsDirectory(const std::string& dosDirectory) const { return directoryFor(dosDirectory) != nullptr; }

void MeltAhead::outputsGoTo(const std::string& dosDirectory, platform::Handle directory) {
    auto named = std::make_shared<const OutputDirectory>(directory);
    std::shared_ptr<const OutputDirectory> dropped;  // closed without the lock
    const std::lock_guard<std::mutex> lock(directoryLock_);
    if (directoryOrder_.size() >= memberFilesInHand()) {
        dropped = std::move(directories_[directoryOrder_.front()]);
        directories_.erase(directoryOrder_.front());
        directoryOrder_.pop_front();
    }
    std::shared_ptr<const OutputDirectory>& entry = directories_[dosDirectory];
    if (!entry) directoryOrder_.push_back(dosDirectory);
    dropped = std::exchange(entry, std::move(named));
}

AheadFile MeltAhead::fileFor(int64_t dataOffset, const MemberHeader& header) {
    offeredAt_ = dataOffset;
    offered_ = pool_.take(static_cast<uint64_t>(dataOffset));
    const auto* job = static_cast<const MeltedMember*>(offered_.get());
    if (!job || !fits(*job, header)) return {};
    return {job->output.memberFile(job->produced), job->madeIn ? job->madeIn->handle : platform::noHandle};
}

bool MeltAhead::write(int64_t dataOffset, const MemberHeader& header, platform::Stream& output,
                      const MemberFileTaker& takeFile) {
    const std::unique_ptr<AheadJob> taken =
        offeredAt_ == dataOffset ? std::move(offered_) : pool_.take(static_cast<uint64_t>(dataOffset));
    offeredAt_.reset();
    offered_.reset();
    auto* job = static_cast<MeltedMember*>(taken.get());
    if (!job) return false;
    if (!fits(*job, header)) {
        ++refused_;
        return false;
    }
    // A helper's file that the command takes as it is needs only the member's ticks; one it
    // cannot take is read back and written, as a scratch file is.
    const platform::Handle file = job->output.memberFile(job->produced);
    const bool fileTaken = file != platform::noHandle && takeFile && takeFile(file);
    if (fileTaken) {
        job->output.handOver();
        ++filesTaken_;
    }
    job->output.writeOutMelted(discard_ || fileTaken ? nullptr : &output, job->produced, job->trail,
                               CommandLine.archiveName);
    EngineIoRecord& io = commandCoder().EngineIo;
    io.crc = job->crc;
    io.remaining = job->remaining;
    return true;
}

AheadCounts MeltAhead::counts() {
    AheadCounts counts = pool_.counts();
    counts.refused = refused_;
    counts.files = filesTaken_;
    return counts;
}

MeltingAhead::MeltingAhead(platform::Stream& archive, const ReadingPlan& plan, bool discard, bool intoFiles) {
    const unsigned threads = codingThreads();
    if (threads > 1) melting_ = std::make_unique<MeltAhead>(archive, plan, discard, intoFiles, threads - 1);
}

MeltingAhead::~MeltingAhead() {
    if (melting_ && aheadCountsWanted()) reportAheadCounts("melt", melting_->counts());
}

AheadFile MeltingAhead::fileFor(int64_t dataOffset, const MemberHeader& header) {
    return melting_ ? melting_->fileFor(dataOffset, header) : AheadFile{};
}

bool MeltingAhead::knowsDirectory(const std::string& dosDirectory) const {
    return melting_ && melting_->knowsDirectory(dosDirectory);
}

void MeltingAhead::outputsGoTo(const std::string& dosDirectory, platform::Handle directory) {
    if (melting_)
        melting_->outputsGoTo(dosDirectory, directory);
    else
        platform::closeFile(directory);
}

bool MeltingAhead::write(int64_t dataOffset, const MemberHeader& header, platform::Stream& output,
                         const MemberFileTaker& takeFile) {
    return melting_ && melting_->write(dataOffset, header, output, takeFile);
}
