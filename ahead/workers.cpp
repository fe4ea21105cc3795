#include "ahead/workers.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/messages.h"
#include "platform/calls.h"
#include "platform/console.h"
#include "platform/cores.h"

namespace {

// The pool at work: stopped by the exit hook when the program ends without reaching its
// destructor (a fatal error ends the process from the main thread), before the program's
// records go.
WorkerPool* livePool = nullptr;

void stopAtExit() {
    if (livePool) livePool->stop();
}

// The most jobs made for one hold of the pool's lock: a few hundred microseconds of reading
// headers or opening files, while the other threads run the jobs made before.
constexpr std::size_t largestBatch = 64;
constexpr unsigned threadLimit = 64;

}  // namespace

WorkerPool::WorkerPool(AheadSource& source, unsigned helpers, AheadLimits limits)
    : source_(source), limits_(limits), mainWorker_(helpers) {
    static const bool hooked = std::atexit(stopAtExit) == 0;
    (void)hooked;
    livePool = this;
    helpers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back(&WorkerPool::work, this, i);
}

WorkerPool::~WorkerPool() {
    stop();
    livePool = nullptr;
}

void WorkerPool::stop() { stopHelpers(true); }

void WorkerPool::stopHelpers(bool breakOff) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && helpers_.empty()) return;
        stopping_ = true;
    }
    forHelpers_.notify_all();
    // Broken off, a job in the middle of a member stops at its next platform call.
    if (breakOff) platform::stopHelperCalls(true);
    for (std::thread& helper : helpers_) helper.join();
    helpers_.clear();
    platform::stopHelperCalls(false);
    counts_.unused += slots_.size();
    waiting_.clear();
    byWork_.clear();
    slots_.clear();
}

bool WorkerPool::roomToMake() const {
    return !making_ && !sourceEnded_ && slots_.size() < jobsInHandLimit();
}

bool WorkerPool::roomWorthWaking() const {
    if (!roomToMake()) return false;
    const std::size_t limit = jobsInHandLimit();
    const std::size_t helpers = mainWorker_;  // the main thread's worker number is the helpers' count
    return limit - slots_.size() >= std::min(largestBatch, limit / 2) || slots_.size() < 2 * helpers;
}

void WorkerPool::wakeHelperIfWork() {
    if (idleHelpers_ == 0 || stopping_) return;
    if (nothingLeftToStart())
        forHelpers_.notify_all();
    else if (roomWorthWaking() || nextToStart())
        forHelpers_.notify_one();
}

WorkerPool::Slot* WorkerPool::nextToStart() {
    if (slots_.empty()) return nullptr;
    const Slot* oldest = slots_.front().get();
    // Past the memory bound (the heavy jobs started far ahead hold it) only the jobs that the
    // main thread comes to next start, one for each helper: the main thread is not left to
    // code member after member itself while the helpers wait for room, and the memory stays
    // bounded.
    if (memoryInHand_ >= limits_.memory) {
        const std::size_t next = std::min<std::size_t>(slots_.size(), mainWorker_ + 1);
        for (std::size_t i = 1; i < next; ++i)
            if (slots_[i]->state == State::waiting) return slots_[i].get();
        return nullptr;
    }
    for (auto& [work, slot] : byWork_) {
        if (slot == oldest) continue;
        if (work > limits_.heavy) return slot;
        break;
    }
    for (Slot* slot : waiting_)
        if (slot != oldest) return slot;
    return nullptr;
}

bool WorkerPool::nothingLeftToStart() const {
    // No job comes after the source's last, and the oldest is the main thread's own.
    if (!sourceEnded_ || making_) return false;
    return waiting_.empty() || (waiting_.size() == 1 && waiting_.front() == slots_.front().get());
}

WorkerPool::Slot* WorkerPool::lightStartable(uint64_t maxWork) {
    for (Slot* slot : waiting_)
        if (slot != slots_.front().get() && slot->job->work <= maxWork) return slot;
    return nullptr;
}

void WorkerPool::unlistWaiting(Slot& slot) {
    waiting_.erase(slot.inWaiting);
    byWork_.erase(slot.byWork);
}

void WorkerPool::run(Slot& slot, unsigned worker, std::unique_lock<std::mutex>& lock) {
    slot.state = State::running;
    unlistWaiting(slot);
    slot.counted = slot.job->memory;
    memoryInHand_ += slot.counted;
    wakeHelperIfWork();  // each helper woken wakes the next while there is more to do
    lock.unlock();
    try {
        slot.job->run(worker);
    } catch (const FatalFailure&) {
        // The main thread's run ends (a Ctrl-Break met in a job it runs while it waits): that
        // passes on, no failure of the job's. Helpers never raise one.
        throw;
    } catch (...) {
        slot.job->failed = true;
    }
    lock.lock();
    memoryInHand_ = memoryInHand_ - slot.counted + slot.job->memory;
    slot.counted = slot.job->memory;
    slot.state = State::done;
    // The main thread waits only for the oldest job.
    if (mainWaiting_ && &slot == slots_.front().get()) forMain_.notify_one();
    wakeHelperIfWork();  // the memory it holds may be less than its estimate
}

void WorkerPool::make(std::unique_lock<std::mutex>& lock) {
    // Jobs are made a batch for each hold of the lock: made one at a time, each taking the
    // lock twice, the helper making them and the threads waiting for the lock would keep
    // handing it to one another. The batches grow from one, so that the first jobs are there
    // at once.
    const std::size_t room = jobsInHandLimit() - slots_.size();
    const std::size_t batch = std::min({room, std::max<std::size_t>(slots_.size(), 1), largestBatch});
    making_ = true;
    lock.unlock();
    std::vector<std::unique_ptr<AheadJob>> made;
    bool ended = false;
    try {
        while (!ended && made.size() < batch) {
            std::unique_ptr<AheadJob> job = source_.next();
            ended = !job;
            if (job) made.push_back(std::move(job));
        }
    } catch (...) {
        ended = true;
    }
    lock.lock();
    making_ = false;
    sourceEnded_ = ended;
    for (std::unique_ptr<AheadJob>& job : made) {
        const bool late = settleUnmatched(job->key);
        if (job->key < passed_) {  // the main thread is past it
            if (!late) ++counts_.unused;
            continue;
        }
        const uint64_t work = job->work;
        slots_.push_back(std::make_unique<Slot>(std::move(job)));
        Slot* slot = slots_.back().get();
        slot->inWaiting = waiting_.insert(waiting_.end(), slot);
        slot->byWork = byWork_.emplace(work, slot);
    }
    wakeHelperIfWork();  // more jobs to start, or the next ones to make
}

void WorkerPool::work(unsigned helper) {
    platform::becomeHelperThread();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Making a job is quick: it is done first, so that jobs stand ready to start.
        if (roomToMake()) {
            make(lock);
            continue;
        }
        if (Slot* slot = nextToStart()) {
            run(*slot, helper, lock);
            continue;
        }
        if (nothingLeftToStart()) break;
        ++idleHelpers_;
        forHelpers_.wait(lock);
        --idleHelpers_;
    }
    lock.unlock();
    source_.helperEnds(helper);
}

std::unique_ptr<AheadJob> WorkerPool::take(uint64_t key) {
    std::unique_lock lock(mutex_);
    const bool behind = key < passed_;  // no job of this key will come any more
    passed_ = std::max(passed_, key + 1);
    std::unique_ptr<AheadJob> taken;
    bool inHand = false;
    while (!slots_.empty() && slots_.front()->job->key <= key) {
        Slot& oldest = *slots_.front();
        if (oldest.state == State::running) {
            // A helper still has it, whether it is wanted or not: meanwhile the main thread
            // does a light job, or waits.
            if (Slot* light = oldest.job->key == key ? lightStartable(limits_.light) : nullptr) {
                run(*light, mainWorker_, lock);
            } else {
                mainWaiting_ = true;
                forMain_.wait(lock);
                mainWaiting_ = false;
            }
            continue;
        }
        memoryInHand_ -= oldest.counted;
        if (oldest.state == State::waiting) unlistWaiting(oldest);
        if (oldest.job->key != key) {
            ++counts_.unused;
        } else {
            inHand = true;
            if (oldest.state == State::done) taken = std::move(oldest.job);
        }
        slots_.pop_front();
    }
    ++counts_.steps;
    if (taken)
        ++counts_.taken;
    else if (inHand)
        ++counts_.own;
    else if (behind || (sourceEnded_ && !making_))
        ++counts_.missed;
    else
        unmatched_.push_back(key);  // its job may be on its way: make() settles it
    // Room for more jobs, or for the memory of more.
    wakeHelperIfWork();
    return taken;
}

bool WorkerPool::settleUnmatched(uint64_t key) {
    // Both the source's keys and the main thread's grow.
    while (!unmatched_.empty() && unmatched_.front() < key) {
        unmatched_.pop_front();
        ++counts_.missed;
    }
    if (unmatched_.empty() || unmatched_.front() != key) return false;
    unmatched_.pop_front();
    ++counts_.late;
    return true;
}

AheadCounts WorkerPool::counts() {
    // The jobs in the middle of their work are let finish: a source broken off while it
    // makes jobs would pass by members without making theirs, which would then count as
    // missed at one run and as late at another.
    stopHelpers(false);
    const platform::HeldBreak held;  // counted in a destructor, for the tests
    while (!sourceEnded_ && !unmatched_.empty()) {
        std::unique_ptr<AheadJob> job;
        try {
            job = source_.next();
        } catch (...) {
            // ends the jobs, as on a helper
        }
        sourceEnded_ = !job;
        if (job && !settleUnmatched(job->key)) ++counts_.unused;
    }
    counts_.missed += unmatched_.size();
    unmatched_.clear();
    return counts_;
}

namespace {

unsigned threadsSet = 0;

}  // namespace

void setCodingThreads(unsigned threads) { threadsSet = threads; }

unsigned codingThreads() {
    if (threadsSet > 0) return std::min(threadsSet, threadLimit);
    if (const std::optional<std::string> setting = platform::environmentValue("ZRV_THREADS")) {
        char* end = nullptr;
        const long threads = std::strtol(setting->c_str(), &end, 10);
        if (end != setting->c_str() && *end == '\0' && threads >= 1)
            return static_cast<unsigned>(std::min<long>(threads, threadLimit));
    }
    return std::min(platform::usableCores(), threadLimit);
}
