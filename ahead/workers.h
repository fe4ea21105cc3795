// Helper threads that do the coming members' work ahead of the main thread, which takes the
// results one by one in the command's order and writes them as the one-thread program would.
//
// A source makes the jobs in order, each with a key that grows from job to job. Helpers make
// them (one helper at a time, without the pool's lock, so that the others run jobs meanwhile)
// as far ahead as the limits allow, and run them (without the lock): the heavy ones first,
// the one with the most work first, so that no large member is left for the end; the others
// in key order, just ahead of the main thread, so that it seldom finds one not started and
// the helpers' work is not done far ahead while the main thread is left to code. The job that the main thread takes next, the oldest one, is never started by a
// helper: when the main thread comes to it unstarted it does that member itself, straight
// into its place, so that a lone large member costs what it costs without helpers. While it
// waits for a job that a helper is running, the main thread runs light jobs next in order, as
// a helper would. A helper ends as soon as no job is left for it to start.
//
// Nothing a helper does is seen before the main thread takes it: a job that failed, or that
// the main thread passes by, changes nothing. Helpers print nothing and never end the
// process; their platform calls fail once a break is pending (platform::becomeHelperThread),
// and the main thread meets the break itself.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AheadJob {
public:
    virtual ~AheadJob() = default;
    // On a helper, or on the main thread while it waits; worker (0 .. helpers, the main
    // thread's being helpers) picks the thread's own resources. What it throws marks the job
    // failed.
    virtual void run(unsigned worker) = 0;

    uint64_t key = 0;     // the job's place in the command's order
    uint64_t work = 0;    // how much there is to do (bytes to code)
    // The memory it will hold once run, until the main thread takes it: the source's
    // estimate, which run sets to what it really holds.
    uint64_t memory = 0;
    bool failed = false;  // set when run threw
};

class AheadSource {
public:
    virtual ~AheadSource() = default;
    // The next job, or nullptr when there are no more. Runs on a helper without the pool's
    // lock, one call at a time; what it throws ends the jobs.
    virtual std::unique_ptr<AheadJob> next() = 0;
    // On a helper as it ends, which is as soon as no job is left for it: what the source
    // keeps for that worker let go, while the main thread writes the last members.
    virtual void helperEnds(unsigned /*helper*/) {}
};

// What the pool found for the members the main thread came to (take), counted for the tests
// that check that the helpers help (ahead/ahead_counts.h). Each member is one of taken, own,
// late or missed, settled by what the source made, not by when: only a miss is a member the
// helpers were never given, and a forecast that leaves out none has none at any timing.
struct AheadCounts {
    uint64_t steps = 0;   // the members the main thread came to
    uint64_t taken = 0;   // their job was done, by a helper or by the main thread while it waited
    uint64_t own = 0;     // their job was there, not started: the main thread's to do, by design
    uint64_t late = 0;    // no job yet: the source made it only after the main thread had passed
    uint64_t missed = 0;  // no job, and the source made none: the forecast left the member out
    uint64_t unused = 0;  // jobs made for members the main thread never came to
    // Set by the source: jobs taken that did not fit their member (failed, or not its file).
    uint64_t refused = 0;
    // Set by the source: jobs taken whose file of the member became its output as it was.
    uint64_t files = 0;
};

struct AheadLimits {
    std::size_t jobs;  // jobs in hand (made and not yet taken) at most
    // The memory of the jobs started and not yet taken beyond which only the jobs next after
    // the oldest start, one for each helper.
    uint64_t memory;
    uint64_t light;    // the most work the main thread takes on while it waits
    uint64_t heavy = 0;  // jobs of more work than this start before the others
};

class WorkerPool {
public:
    WorkerPool(AheadSource& source, unsigned helpers, AheadLimits limits);
    ~WorkerPool();  // stop()
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // For the main thread, at the member of the given key: the job done for it (perhaps
    // failed), waiting while a helper runs it, or nullptr when the main thread is to do that
    // member itself (no job was made for it, or none was started). Jobs of lower keys are
    // dropped, and no job of a key up to this one will be made or run any more.
    std::unique_ptr<AheadJob> take(uint64_t key);

    // Stops the helpers, whose jobs are dropped, and waits for them (once).
    void stop();
    // After the main thread's last member: stop(), and what the pool found for the members.
    // The members the main thread came to before their jobs were made are settled first, by
    // the source going on here as far as the last of them.
    AheadCounts counts();

private:
    enum class State { waiting, running, done };
    struct Slot {
        explicit Slot(std::unique_ptr<AheadJob> made) : job(std::move(made)) {}
        std::unique_ptr<AheadJob> job;
        State state = State::waiting;
        uint64_t counted = 0;  // its part of memoryInHand_
        std::list<Slot*>::iterator inWaiting;
        std::multimap<uint64_t, Slot*, std::greater<>>::iterator byWork;
    };

    void work(unsigned helper);
    // With the lock held, which it lets go while the source makes the jobs: the next jobs
    // made and put in their slots.
    void make(std::unique_lock<std::mutex>& lock);
    // With the lock held: what a helper should do next, or that no job will ever be there
    // for one (it ends).
    bool roomToMake() const;
    // The most jobs in hand (made and not yet taken): the limits' own, and never fewer than two.
    std::size_t jobsInHandLimit() const { return std::max<std::size_t>(limits_.jobs, 2); }
    // Room to make jobs that is worth waking an idle helper for: a whole batch, or any while
    // few jobs are in hand. Woken for each job the main thread takes, the helpers would spend
    // more time on being woken than on small members.
    bool roomWorthWaking() const;
    Slot* nextToStart();
    bool nothingLeftToStart() const;
    // With the lock held: one idle helper woken when there is something for it to do, and
    // every one once nothing is left, so that they end. Every change that can give a helper
    // work or leave none calls it, so idle helpers need no other wake-up.
    void wakeHelperIfWork();
    // With the lock held: the first slot not started behind the oldest with no more work
    // than maxWork.
    Slot* lightStartable(uint64_t maxWork);
    // Runs the slot's job without the lock, which is held before and after.
    void run(Slot& slot, unsigned worker, std::unique_lock<std::mutex>& lock);
    // stop(), the jobs in the middle of their work broken off at their next platform call
    // or let finish.
    void stopHelpers(bool breakOff);
    // With the lock held: the slot is no longer one to start.
    void unlistWaiting(Slot& slot);
    // With the lock held, for a job the source made: the members the main thread came to
    // without a job, up to the job's key, settled as missed; true when the job is for one of
    // them (late).
    bool settleUnmatched(uint64_t key);

    AheadSource& source_;
    const AheadLimits limits_;
    const unsigned mainWorker_;
    std::mutex mutex_;
    std::condition_variable forHelpers_;  // a job to start, or room to make one
    std::condition_variable forMain_;     // a job done
    unsigned idleHelpers_ = 0;            // waiting on forHelpers_
    bool mainWaiting_ = false;            // on forMain_
    std::deque<std::unique_ptr<Slot>> slots_;  // in key order, the oldest first
    std::list<Slot*> waiting_;                 // the slots not started, in key order
    std::multimap<uint64_t, Slot*, std::greater<>> byWork_;  // the same, the most work first
    uint64_t memoryInHand_ = 0;
    uint64_t passed_ = 0;  // the main thread has come to every key below this
    bool making_ = false;  // a helper is making jobs
    bool sourceEnded_ = false;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
    AheadCounts counts_;
    std::deque<uint64_t> unmatched_;  // keys the main thread came to while the source was short of them
};

// How many threads code members: the number set, else ZRV_THREADS when it is a number from 1
// on, else the cores the process may use (at most 64).
// 1 is the one-thread program.
unsigned codingThreads();
// The library's threads parameter: 0 leaves the choice to ZRV_THREADS and the cores.
void setCodingThreads(unsigned threads);
