#include "ops/workers.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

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

constexpr unsigned defaultThreadLimit = 8;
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

void WorkerPool::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && helpers_.empty()) return;
        stopping_ = true;
    }
    changed_.notify_all();
    // A job in the middle of a member stops at its next platform call.
    platform::stopHelperCalls(true);
    for (std::thread& helper : helpers_) helper.join();
    helpers_.clear();
    platform::stopHelperCalls(false);
    slots_.clear();
}

bool WorkerPool::roomForMore() const {
    return !sourceEnded_ && slots_.size() < std::max<std::size_t>(limits_.jobs, 2) && memoryInHand_ < limits_.memory;
}

WorkerPool::Slot* WorkerPool::startable(uint64_t maxWork) {
    for (std::size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i]->state == State::waiting && slots_[i]->job->work <= maxWork) return slots_[i].get();
    return nullptr;
}

void WorkerPool::run(Slot& slot, unsigned worker, std::unique_lock<std::mutex>& lock) {
    slot.state = State::running;
    lock.unlock();
    try {
        slot.job->run(worker);
    } catch (...) {
        slot.job->failed = true;
    }
    lock.lock();
    slot.state = State::done;
    changed_.notify_all();
}

void WorkerPool::work(unsigned helper) {
    platform::becomeHelperThread();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (roomForMore()) {
            std::unique_ptr<AheadJob> job;
            try {
                job = source_.next();
            } catch (...) {
            }
            if (!job) {
                sourceEnded_ = true;
            } else if (job->key >= passed_) {
                memoryInHand_ += job->memory;
                slots_.push_back(std::make_unique<Slot>(Slot{std::move(job), State::waiting}));
            }
            continue;
        }
        if (Slot* slot = startable()) {
            run(*slot, helper, lock);
            continue;
        }
        changed_.wait(lock);
    }
}

std::unique_ptr<AheadJob> WorkerPool::take(uint64_t key) {
    std::unique_lock lock(mutex_);
    passed_ = std::max(passed_, key + 1);
    std::unique_ptr<AheadJob> taken;
    while (!slots_.empty() && slots_.front()->job->key <= key) {
        Slot& oldest = *slots_.front();
        if (oldest.state == State::running) {
            // A helper still has it, whether it is wanted or not: meanwhile the main thread
            // does a light job, or waits.
            if (Slot* light = oldest.job->key == key ? startable(limits_.light) : nullptr)
                run(*light, mainWorker_, lock);
            else
                changed_.wait(lock);
            continue;
        }
        memoryInHand_ -= oldest.job->memory;
        if (oldest.job->key == key && oldest.state == State::done) taken = std::move(oldest.job);
        slots_.pop_front();
    }
    lock.unlock();
    changed_.notify_all();  // room for more jobs, and a new oldest one
    return taken;
}

unsigned codingThreads() {
    if (const std::optional<std::string> setting = platform::environmentValue("ZRV_THREADS")) {
        char* end = nullptr;
        const long threads = std::strtol(setting->c_str(), &end, 10);
        if (end != setting->c_str() && *end == '\0' && threads >= 1)
            return static_cast<unsigned>(std::min<long>(threads, threadLimit));
    }
    return std::min(platform::usableCores(), defaultThreadLimit);
}
