// The helpers and the ordered hand-over: jobs come back in key order with their results, the
// oldest job is left to the main thread, passed jobs are dropped, failures are marked, the
// window bounds the jobs in hand, helpers end once nothing is left for them, and stopping ends
// jobs that are in the middle of their work.
#include "ahead/workers.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/calls.h"
#include "platform/cores.h"
#include "platform/helper_files.h"

namespace {

using namespace std::chrono_literals;

// The test job for most of the pool tests. The flag goes up after the result is stored, and a job
// told to fail throws before either, so a raised flag means a finished job.
struct SquareJob : AheadJob {
    uint64_t result = 0;
    std::atomic<bool>* ranFlag = nullptr;
    bool fail = false;
    void run(unsigned) override {
        if (fail) throw 1;
        result = key * key;
        if (ranFlag) *ranFlag = true;
    }
};

// Jobs 0 .. count - 1 (or only the keys given), squaring their keys.
struct Squares : AheadSource {
    explicit Squares(uint64_t count) : count(count) {}
    // Testing and raising the count are separate steps, so the source relies on the pool calling
    // this from one thread at a time. A null result tells the pool that no more jobs will come.
    std::unique_ptr<AheadJob> next() override {
        while (held) std::this_thread::sleep_for(1ms);
        if (made == count) return nullptr;
        auto job = std::make_unique<SquareJob>();
        // With keyStep 10 the keys run 0, 10, 20 and so on; failing and watched are compared with
        // the key, not with the number of the job.
        job->key = keyStep * made++;
        job->fail = job->key == failing;
        job->ranFlag = job->key == watched ? &watchedRan : nullptr;
        return job;
    }
    uint64_t count;
    std::atomic<uint64_t> made{0};  // read by the test while helpers make jobs
    uint64_t keyStep = 1;
    uint64_t failing = UINT64_MAX;
    uint64_t watched = UINT64_MAX;
    std::atomic<bool> watchedRan{false};
    std::atomic<bool> held{false};  // while set, no job is made
};

// Polls about once a millisecond, so a test goes on as soon as the helpers get there and gives up
// after some two seconds by default. The condition is tried once more after the last sleep.
template <class Condition>
bool eventually(Condition condition, int milliseconds = 2000) {
    for (int i = 0; i < milliseconds; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

TEST(WorkerPool, JobsComeBackInOrderWithTheirResultsOrAreLeftToTheMainThread) {
    Squares source(200);
    // The limits are the window (jobs in hand), the memory bound and the most work the main thread
    // takes on while it waits; the largest value puts a bound out of play.
    WorkerPool pool(source, 3, {8, UINT64_MAX, UINT64_MAX});
    int doneByHelpers = 0;
    for (uint64_t key = 0; key < 200; ++key) {
        std::unique_ptr<AheadJob> job = pool.take(key);
        // Null is a proper answer here, as the oldest job may not have been started by a helper.
        // The pause stands for the main thread's own work and gives the helpers time to get ahead.
        if (!job) {  // the main thread does this member itself, which takes it a while
            std::this_thread::sleep_for(1ms);
            continue;
        }
        ASSERT_EQ(job->key, key);
        EXPECT_FALSE(job->failed);
        EXPECT_EQ(static_cast<SquareJob&>(*job).result, key * key);
        ++doneByHelpers;
    }
    EXPECT_GT(doneByHelpers, 0);
}

TEST(WorkerPool, TheOldestJobIsNeverStartedByAHelper) {
    Squares source(10);
    source.watched = 1;
    WorkerPool pool(source, 2, {4, UINT64_MAX, UINT64_MAX});
    // Once job 1 has run, the helpers have had their chance at job 0 and must have left it alone.
    ASSERT_TRUE(eventually([&] { return source.watchedRan.load(); }));
    EXPECT_EQ(pool.take(0), nullptr) << "job 0 was the oldest from the start";
    std::unique_ptr<AheadJob> second = pool.take(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<SquareJob&>(*second).result, 1u);
}

TEST(WorkerPool, PassedKeysAreDroppedAndKeysWithoutAJobGiveNothing) {
    Squares source(50);
    source.keyStep = 10;  // keys 0, 10, 20, ...
    source.watched = 250;
    // A window of 100 is wider than the 50 jobs, so job 250 can be made and run while nothing has
    // been taken.
    WorkerPool pool(source, 2, {100, UINT64_MAX, UINT64_MAX});
    ASSERT_TRUE(eventually([&] { return source.watchedRan.load(); }));
    // Asking for 15 passes keys 0 and 10 although it finds no job; asking for 250 then drops 20 to
    // 240.
    EXPECT_EQ(pool.take(15), nullptr) << "no job has key 15";
    std::unique_ptr<AheadJob> job = pool.take(250);
    ASSERT_NE(job, nullptr) << "keys 0 to 240 were passed on the way";
    EXPECT_EQ(static_cast<SquareJob&>(*job).result, 250u * 250u);
    EXPECT_EQ(pool.take(250), nullptr) << "taken once";
    EXPECT_EQ(pool.take(100), nullptr) << "behind the main thread";
}

TEST(WorkerPool, TheMembersWithoutAJobAreCountedMissedWhateverTheTiming) {
    Squares source(10);
    source.keyStep = 2;  // keys 0, 2, .. 18: none for the odd ones
    WorkerPool pool(source, 3, {4, UINT64_MAX, UINT64_MAX});
    for (uint64_t key = 0; key < 20; ++key) pool.take(key);
    const AheadCounts counts = pool.counts();
    EXPECT_EQ(counts.steps, 20u);
    EXPECT_EQ(counts.missed, 10u);
    // Which of the three an even key falls under depends on how far the helpers were, so just the
    // sum is fixed: ten keys with a job, ten without.
    EXPECT_EQ(counts.taken + counts.own + counts.late, 10u);
    EXPECT_EQ(counts.unused, 0u);
}

TEST(WorkerPool, JobsMadeAfterTheMainThreadPassedAreLateAndTheOnesNeverComeToUnused) {
    Squares source(10);
    source.held = true;
    WorkerPool pool(source, 2, {8, UINT64_MAX, UINT64_MAX});
    // The source is held and has made nothing yet, so each of these calls comes back empty, and
    // the main thread ends up past keys 0 to 4.
    for (uint64_t key = 0; key < 5; ++key) EXPECT_EQ(pool.take(key), nullptr);
    source.held = false;
    // All ten can be made in spite of the window of 8, because the five passed jobs are dropped
    // and just 5 to 9 stay in hand.
    ASSERT_TRUE(eventually([&] { return source.made == 10; }));
    const AheadCounts counts = pool.counts();
    EXPECT_EQ(counts.steps, 5u);
    EXPECT_EQ(counts.late, 5u) << "jobs 0 to 4, made once the main thread had passed them";
    EXPECT_EQ(counts.missed, 0u);
    EXPECT_EQ(counts.unused, 5u) << "jobs 5 to 9";
}

TEST(WorkerPool, TheCountsWaitForTheSourceToComeToTheMembersItWasShortOf) {
    Squares source(10);
    source.held = true;
    WorkerPool pool(source, 2, {8, UINT64_MAX, UINT64_MAX});
    for (uint64_t key = 0; key < 3; ++key) pool.take(key);
    // The counts wait until the source has reached keys 0 to 2, which keeps this thread blocked;
    // another thread has to let the source go, or the wait would not end.
    std::thread release([&] {
        std::this_thread::sleep_for(20ms);
        source.held = false;
    });
    const AheadCounts counts = pool.counts();
    release.join();
    EXPECT_EQ(counts.late, 3u);
    EXPECT_EQ(counts.missed, 0u);
}

TEST(WorkerPool, AJobThatThrowsComesBackFailed) {
    Squares source(5);
    source.failing = 2;
    source.watched = 3;
    WorkerPool pool(source, 2, {8, UINT64_MAX, UINT64_MAX});
    // Jobs of equal work start in key order, so once job 3 has run, job 2 was started by a helper
    // before it and is not left to the main thread.
    ASSERT_TRUE(eventually([&] { return source.watchedRan.load(); }));
    pool.take(1);
    std::unique_ptr<AheadJob> job = pool.take(2);
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(job->failed);
}

TEST(WorkerPool, TheWindowBoundsTheJobsInHand) {
    Squares source(1000);
    WorkerPool pool(source, 4, {6, UINT64_MAX, UINT64_MAX});
    ASSERT_TRUE(eventually([&] { return source.made == 6; }));
    // Gives the helpers time to overstep the window if they were going to.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(source.made.load(), 6u) << "nothing taken, nothing more made";
    // Takes job 2 and drops 0 and 1, which frees three places: 6 made before, 9 after.
    pool.take(2);
    EXPECT_TRUE(eventually([&] { return source.made == 9; })) << "three taken or dropped, three more";
}

// Jobs that each hold 10 bytes once run, counting how many have run.
struct Holding : AheadSource {
    struct Job : AheadJob {
        std::atomic<int>* ran = nullptr;
        void run(unsigned) override { ++*ran; }
    };
    std::unique_ptr<AheadJob> next() override {
        if (made == 20) return nullptr;
        auto job = std::make_unique<Job>();
        job->key = made++;
        // Set before the job is handed over, so that the pool can count it against the memory
        // bound.
        job->memory = 10;
        job->ran = &ran;
        return job;
    }
    uint64_t made = 0;
    std::atomic<int> ran{0};
};

TEST(WorkerPool, PastTheMemoryBoundOnlyTheNextJobForEachHelperStarts) {
    Holding source;
    // The window is wider than the 20 jobs, and the jobs finish at once and free their helpers, so
    // what holds back job 4 is the bound of 30 bytes.
    WorkerPool pool(source, 3, {100, 30, 0});
    ASSERT_TRUE(eventually([&] { return source.ran == 3; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(source.ran, 3) << "30 bytes in hand, held by the three jobs after the oldest";
    // Taking a finished job gives its 10 bytes back.
    EXPECT_NE(pool.take(1), nullptr);
    // 20 bytes in hand: job 4 starts within the bound, and job 5, one of the three after the
    // oldest (3), past it.
    EXPECT_TRUE(eventually([&] { return source.ran == 5; })) << "one taken, two more";
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(source.ran, 5) << "job 6 is not among the next three";
}

// Jobs of the given amounts of work, noting the order they start in.
struct Weighed : AheadSource {
    explicit Weighed(std::vector<uint64_t> works) : works(std::move(works)) {}
    struct Job : AheadJob {
        Weighed* source = nullptr;
        // Notes the start order under the mutex, since the test reads the list while the helper
        // may still be adding to it.
        void run(unsigned) override {
            std::lock_guard lock(source->mutex);
            source->order.push_back(key);
        }
    };
    std::unique_ptr<AheadJob> next() override {
        if (made == works.size()) return nullptr;
        auto job = std::make_unique<Job>();
        // The key is the index of the job's work in the list, so the orders expected below can be
        // read as positions in works.
        job->key = made;
        job->work = works[made++];
        job->source = this;
        return job;
    }
    std::vector<uint64_t> works;
    std::size_t made = 0;
    std::mutex mutex;
    std::vector<uint64_t> order;
};

TEST(WorkerPool, AHelperStartsHeavyJobsFirstTheHeaviestFirstAndTheOthersInKeyOrder) {
    // In the second row jobs 2, 4 and 6 are above 100 and go first as 6, 4, 2, then 1, 3, 5 follow
    // by key. In the third, the job of exactly 1000 is not heavy: the work has to exceed the
    // limit. Equal heavy jobs keep their key order, as 1, 2, 3, 5 in the first row.
    struct Row {
        const char* what;
        std::vector<uint64_t> works;
        uint64_t heavy;
        std::vector<uint64_t> order;  // job 0 is the oldest, left to the main thread
    } const rows[] = {
        {"every job heavy", {1000, 1000, 1000, 1000, 1000000, 1000}, 0, {4, 1, 2, 3, 5}},
        {"two heavy ones", {5, 10, 300, 20, 500, 30, 1000}, 100, {6, 4, 2, 1, 3, 5}},
        {"none heavy", {5, 10, 300, 20, 500, 30, 1000}, 1000, {1, 2, 3, 4, 5, 6}},
    };
    for (const Row& row : rows) {
        Weighed source(row.works);
        {
            // One helper, which makes every job before it starts one.
            WorkerPool pool(source, 1, {100, UINT64_MAX, 0, row.heavy});
            ASSERT_TRUE(eventually([&] {
                std::lock_guard lock(source.mutex);
                // One less than the number of jobs, because job 0 stays with the main thread and
                // never gets into the list.
                return source.order.size() == row.works.size() - 1;
            })) << row.what;
        }
        // Read without the mutex: the pool has gone out of scope and its helper has ended.
        EXPECT_EQ(source.order, row.order) << row.what;
    }
}

// Jobs 1 and 2 wait for job 3 to have run, which only the main thread can then do; a job that
// waits longer than patience (milliseconds) fails. A test that expects job 3 to come gives it
// ample patience, so that a loaded machine cannot make it fail.
struct Waiting : AheadSource {
    Waiting(uint64_t lastWeight, int patience) : lastWeight(lastWeight), patience(patience) {}
    struct Job : AheadJob {
        Waiting* source = nullptr;
        void run(unsigned) override {
            if (key == 3) {
                // The thread is noted before the flag goes up, so whoever sees the flag also finds
                // the thread's id in place.
                source->lastRanOn = std::this_thread::get_id();
                source->lastRan = true;
                return;
            }
            if (key == 0) return;
            ++source->waiting;
            // Throwing is how the job reports that its patience ran out; the pool hands it back
            // marked as failed.
            if (!eventually([&] { return source->lastRan.load(); }, source->patience)) throw 0;
        }
    };
    std::unique_ptr<AheadJob> next() override {
        if (made == 4) return nullptr;
        auto job = std::make_unique<Job>();
        job->key = made++;
        // The tests let the main thread run work of up to 10, so the 20 keeps it off jobs 1 and 2,
        // and lastWeight decides about job 3.
        job->work = job->key == 3 ? lastWeight : 20;  // the helpers start jobs 1 and 2 first
        job->source = this;
        return job;
    }
    uint64_t lastWeight;
    int patience;
    uint64_t made = 0;
    std::atomic<bool> lastRan{false};
    std::atomic<int> waiting{0};
    std::thread::id lastRanOn;
};

TEST(WorkerPool, WhileItWaitsTheMainThreadRunsLightJobs) {
    Waiting source(10, 30000);
    WorkerPool pool(source, 2, {4, UINT64_MAX, 10});
    // Both helpers are now stuck in jobs 1 and 2, which leaves the main thread as the one thread
    // that can run job 3.
    ASSERT_TRUE(eventually([&] { return source.waiting == 2; }));
    EXPECT_EQ(pool.take(0), nullptr);
    // This call can bring back an unfailed job 1 only if job 3 is run inside it, while it waits.
    std::unique_ptr<AheadJob> first = pool.take(1);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->failed) << "job 3 ran while the main thread waited for job 1";
    std::unique_ptr<AheadJob> second = pool.take(2);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->failed);
    EXPECT_NE(pool.take(3), nullptr);
    EXPECT_EQ(source.lastRanOn, std::this_thread::get_id());
}

TEST(WorkerPool, TheMainThreadLeavesHeavyJobsToTheHelpers) {
    // A weight of 11 is just over the limit of 10. The short patience lets a helper give up soon
    // and become free for job 3.
    Waiting source(11, 200);
    WorkerPool pool(source, 2, {4, UINT64_MAX, 10});
    ASSERT_TRUE(eventually([&] { return source.waiting == 2; }));
    pool.take(0);
    std::unique_ptr<AheadJob> first = pool.take(1);
    std::unique_ptr<AheadJob> second = pool.take(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // At least one job must fail to free a helper. The other may still succeed, if job 3 runs
    // before its own patience is over, so the test does not ask for both.
    EXPECT_TRUE(first->failed || second->failed) << "job 3 waited until a helper was free";
    EXPECT_NE(pool.take(3), nullptr);
    EXPECT_NE(source.lastRanOn, std::this_thread::get_id());
}

// Jobs 0 .. 19 that each hold the given memory once run, noting which helpers have ended.
struct Ending : AheadSource {
    explicit Ending(uint64_t memory) : memory(memory) {}
    std::unique_ptr<AheadJob> next() override {
        if (made == 20) return nullptr;
        auto job = std::make_unique<SquareJob>();
        job->key = made++;
        job->memory = memory;
        return job;
    }
    // Helpers can end at the same moment, so the set is guarded. The number passed in tells them
    // apart, and the thread id shows whether the call came from the helper itself.
    void helperEnds(unsigned helper) override {
        std::lock_guard lock(mutex);
        ended.insert(helper);
        if (std::this_thread::get_id() == mainThread) endedOnMain = true;
    }
    std::size_t endedCount() {
        std::lock_guard lock(mutex);
        return ended.size();
    }
    uint64_t memory;
    std::atomic<uint64_t> made{0};  // read by the test while helpers make jobs
    std::mutex mutex;
    std::set<unsigned> ended;
    bool endedOnMain = false;
    // Taken when the source is built, which the tests do on their main thread.
    std::thread::id mainThread = std::this_thread::get_id();
};

TEST(WorkerPool, EachHelperEndsOnItsOwnThreadOnceNoJobIsLeftForIt) {
    Ending source(0);
    WorkerPool pool(source, 3, {100, UINT64_MAX, 0});
    for (uint64_t key = 0; key < 20; ++key) pool.take(key);
    // Checked while the pool is still alive, so the ends counted here cannot come from its
    // destructor.
    ASSERT_TRUE(eventually([&] { return source.endedCount() == 3; })) << "before the pool is stopped";
    EXPECT_EQ(source.ended, (std::set<unsigned>{0, 1, 2}));
    EXPECT_FALSE(source.endedOnMain);
}

TEST(WorkerPool, NoHelperEndsWhileJobsWaitForMemory) {
    Ending source(10);
    WorkerPool pool(source, 3, {100, 30, 0});
    // The source has nothing more to give now, which alone must not end a helper: jobs 1 to 3 hold
    // the 30 bytes, and 4 to 19 still need someone to run them.
    ASSERT_TRUE(eventually([&] { return source.made == 20; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(source.endedCount(), 0u) << "three jobs hold the memory, sixteen wait";
    // Taking or passing every key frees the memory and leaves no job waiting, so now the helpers
    // may end.
    for (uint64_t key = 0; key < 20; ++key) pool.take(key);
    EXPECT_TRUE(eventually([&] { return source.endedCount() == 3; }));
}

// A job that reads a file until its reads fail: only a stop ends it.
struct EndlessReader : AheadJob {
    int fd = -1;
    std::atomic<bool>* started = nullptr;
    void run(unsigned) override {
        *started = true;
        uint8_t byte;
        // Reads the same first byte again and again, so the end of the file is never met and just
        // a failing call leaves the loop.
        while (platform::readFileAt(fd, 0, &byte, 1) >= 0) {
        }
        throw 0;
    }
};

struct Readers : AheadSource {
    // Never runs out of jobs; the window of 4 is what keeps the pool from making them without end.
    std::unique_ptr<AheadJob> next() override {
        auto job = std::make_unique<EndlessReader>();
        job->key = made++;
        job->fd = fd;
        job->started = &started;
        return job;
    }
    // The running program's own file, which is there to read without the test having to write one.
    int fd = ::open("/proc/self/exe", O_RDONLY);
    uint64_t made = 0;
    std::atomic<bool> started{false};
};

TEST(WorkerPool, StoppingEndsJobsAtTheirNextPlatformCall) {
    Readers source;
    ASSERT_GE(source.fd, 0);
    {
        WorkerPool pool(source, 2, {4, UINT64_MAX, UINT64_MAX});
        ASSERT_TRUE(eventually([&] { return source.started.load(); }));
    }  // the destructor returns only once the helpers have ended
    uint8_t byte;
    // The stop must fail the helpers' calls alone and leave nothing behind that fails this one.
    EXPECT_EQ(platform::readFileAt(source.fd, 0, &byte, 1), 1) << "the main thread's calls work again";
    ::close(source.fd);
}

// Kept outside the test because the hook is a lambda without captures.
int breakHookCalls = 0;

TEST(HelperThreads, ABreakFailsAHelpersCallsAndIsLeftToTheMainThread) {
    platform::installBreakSignals();
    platform::setBreakHook([] { ++breakHookCalls; });
    platform::setBreakChecking(true);
    const int fd = ::open("/proc/self/exe", O_RDONLY);
    ASSERT_GE(fd, 0);
    // The handler has to be installed by now, since an unhandled SIGINT would end the test
    // program. The signal is raised before the helper starts, so the break is already pending at
    // its first call.
    ASSERT_EQ(std::raise(SIGINT), 0);
    long helperRead = 0;
    std::thread helper([&] {
        // Marks the thread first; the read after it is then treated as a helper's, which fails on
        // a pending break instead of running the hook.
        platform::becomeHelperThread();
        uint8_t byte;
        helperRead = platform::readFileAt(fd, 0, &byte, 1);
    });
    helper.join();
    // The join above makes the plain variable readable here. The helper's call failed, yet the
    // hook has not run and the break is still pending for the main thread.
    EXPECT_EQ(helperRead, -1);
    EXPECT_EQ(breakHookCalls, 0);
    EXPECT_TRUE(platform::breakPending());
    uint8_t byte;
    // Made for its side effect, so the result is not looked at: it runs the hook once and clears
    // the pending break.
    platform::readFileAt(fd, 0, &byte, 1);
    EXPECT_EQ(breakHookCalls, 1) << "the main thread's next call";
    EXPECT_FALSE(platform::breakPending());
    // Puts the process-wide settings back so that later tests run without the hook.
    platform::setBreakChecking(false);
    platform::setBreakHook(nullptr);
    ::close(fd);
}

TEST(CodingThreads, ZrvThreadsSetsTheNumber) {
    // A number is taken as it is up to 64, so 1000 comes out as 64.
    struct Row {
        const char* setting;
        unsigned threads;
    } const rows[] = {{"1", 1}, {"4", 4}, {"13", 13}, {"1000", 64}};
    for (const Row& row : rows) {
        ::setenv("ZRV_THREADS", row.setting, 1);
        EXPECT_EQ(codingThreads(), row.threads) << row.setting;
    }
    // Zero, negative numbers, words and digits with a letter behind them count as no setting; the
    // result is then the number of usable cores, again at most 64.
    for (const char* ignored : {"0", "-2", "four", "4x", ""}) {
        ::setenv("ZRV_THREADS", ignored, 1);
        EXPECT_EQ(codingThreads(), std::min(platform::usableCores(), 64u)) << ignored << ": the cores";
    }
    ::unsetenv("ZRV_THREADS");
}

}  // namespace
