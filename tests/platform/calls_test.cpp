// The gate of every platform call: Ctrl-Break through the hook, and fault injection.
#include "platform/calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/directory.h"
#include "platform/file.h"

namespace {

int hookCalls = 0;
void countingHook() { ++hookCalls; }

// A platform call whose outcome does not matter here: only that it enters a call.
void lookAt(const char* dosPath) {
    uint16_t attributes = 0;
    platform::getAttributes(dosPath, attributes);
}

class BreakTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::installBreakSignals();
        platform::setBreakHook(countingHook);
        hookCalls = 0;
    }
    void TearDown() override {
        platform::setBreakChecking(false);
        lookAt("");  // a leftover break must not reach the next test
        platform::setBreakChecking(true);
        lookAt("");
        platform::setBreakChecking(false);
        platform::setBreakHook(nullptr);
    }
};

TEST_F(BreakTest, APendingBreakCallsTheHookAtTheNextPlatformCall) {
    struct Row {
        const char* description;
        int signal;
    };
    const Row rows[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    platform::setBreakChecking(true);
    for (const Row& row : rows) {
        hookCalls = 0;
        ASSERT_EQ(std::raise(row.signal), 0);
        EXPECT_TRUE(platform::breakPending()) << row.description;
        EXPECT_EQ(hookCalls, 0) << row.description << ": the signal only sets the flag";
        lookAt("ANY.TXT");
        EXPECT_EQ(hookCalls, 1) << row.description;
        EXPECT_FALSE(platform::breakPending()) << row.description;
        lookAt("ANY.TXT");
        EXPECT_EQ(hookCalls, 1) << row.description << ": handled once";
    }
}

TEST_F(BreakTest, WithCheckingOffTheBreakWaitsUntilCheckingIsOn) {
    platform::setBreakChecking(false);
    ASSERT_EQ(std::raise(SIGINT), 0);
    lookAt("ANY.TXT");
    char key = 0;
    platform::readFile(-1, &key, 1);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_TRUE(platform::breakPending());
    platform::setBreakChecking(true);
    EXPECT_TRUE(platform::breakChecking());
    lookAt("ANY.TXT");
    EXPECT_EQ(hookCalls, 1);
    EXPECT_FALSE(platform::breakPending());
}

TEST(PipeSignal, AWriteToAClosedPipeFailsInsteadOfEndingTheProcess) {
    platform::installBreakSignals();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    std::size_t written = 0;
    EXPECT_EQ(platform::writeFile(fds[1], "x", 1, written), platform::Status::failed);
    ::close(fds[1]);
}

#ifdef ZRV_FAULT_INJECTION
constexpr bool faultInjectionBuilt = true;
#else
constexpr bool faultInjectionBuilt = false;
#endif

// One process per case, since ZRV_FAULT is read once per process at its first platform call.
// Each case makes four writes to /dev/null (opened without the platform, so they are calls 1
// to 4) and writes one letter per call to the error stream: "." written, "W" a write error,
// "F" a full disk, "B" before it when the break hook ran in that call; "P" at the end when a
// break is still pending. With helper calls, a helper thread first makes that many writes of its
// own, and "H" leads the trace when one of them failed.
// The error stream of a death test's child, compared as exact text.
::testing::Matcher<const std::string&> exactly(const std::string& text) {
    return ::testing::Matcher<const std::string&>(text);
}

struct FaultRow {
    const char* description;
    const char* setting;  // nullptr: ZRV_FAULT not set
    bool checking;
    const char* trace;
    int helperCalls = 0;
};

[[noreturn]] void runFaultCase(const FaultRow& row) {
    if (row.setting)
        setenv("ZRV_FAULT", row.setting, 1);
    else
        unsetenv("ZRV_FAULT");
    platform::setBreakHook(countingHook);
    platform::setBreakChecking(row.checking);
    const int fd = ::open("/dev/null", O_WRONLY);
    std::string trace;
    bool helperFailed = false;
    std::thread helper([&] {
        platform::becomeHelperThread();
        for (int call = 0; call < row.helperCalls; ++call) {
            std::size_t written = 0;
            helperFailed |= platform::writeFile(fd, "abc", 3, written) != platform::Status::ok;
        }
    });
    helper.join();
    if (helperFailed) trace += 'H';
    for (int call = 1; call <= 4; ++call) {
        const int hooksBefore = hookCalls;
        std::size_t written = 0;
        const platform::Status status = platform::writeFile(fd, "abc", 3, written);
        if (hookCalls != hooksBefore) trace += 'B';
        trace += status == platform::Status::ok ? (written == 3 ? "." : "?")
                 : status == platform::Status::failed   ? "W"
                 : status == platform::Status::diskFull ? "F"
                                                        : "?";
    }
    if (platform::breakPending()) trace += 'P';
    std::fputs(trace.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(FaultInjection, TheNthPlatformCallFailsAsAsked) {
    if (!faultInjectionBuilt) GTEST_SKIP() << "built without ZRV_FAULT_INJECTION";
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process for each case
    const FaultRow rows[] = {
        {"not set", nullptr, true, "...."},
        {"a write error at call 3", "3:write", true, "..W."},
        {"a full disk at call 1", "1:full", true, "F..."},
        {"a full disk at the last call", "4:full", true, "...F"},
        {"a break before call 2 reaches the hook", "2:break", true, ".B..."},
        {"a break with checking off stays pending", "2:break", false, "....P"},
        {"call 0 never comes", "0:write", true, "...."},
        {"beyond the calls made", "5:write", true, "...."},
        {"an unknown kind", "2:other", true, "...."},
        {"no number", "write", true, "...."},
        // The helpers' calls, which come in no fixed order, leave the count to the main thread.
        {"a write error at the main thread's call 3", "3:write", true, "..W.", 10},
        {"a break before the main thread's call 2", "2:break", true, ".B...", 10},
    };
    for (const FaultRow& row : rows)
        EXPECT_EXIT(runFaultCase(row), ::testing::ExitedWithCode(0), exactly(row.trace)) << row.description;
}

TEST(FaultInjection, TheSettingIsReadOnceAtTheFirstCall) {
    if (!faultInjectionBuilt) GTEST_SKIP() << "built without ZRV_FAULT_INJECTION";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto setLate = [] {
        unsetenv("ZRV_FAULT");
        lookAt("ANY.TXT");
        runFaultCase({"set after the first call", "1:write", true, ""});
    };
    EXPECT_EXIT(setLate(), ::testing::ExitedWithCode(0), exactly("...."));
}

TEST(FaultInjection, EveryKindOfCallCounts) {
    if (!faultInjectionBuilt) GTEST_SKIP() << "built without ZRV_FAULT_INJECTION";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto threeCalls = [] {
        setenv("ZRV_FAULT", "3:write", 1);
        lookAt("ANY.TXT");  // call 1
        platform::Handle handle = platform::noHandle;
        platform::openFile("MISSING.TXT", platform::OpenMode::read, handle);  // call 2
        const platform::Status third = platform::openNullDevice(handle);      // call 3 fails
        std::fputs(third == platform::Status::ok ? "opened" : "refused", stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(threeCalls(), ::testing::ExitedWithCode(0), exactly("refused"));
}

// The looks at names report a planted fault as the failure it is, never as a missing name,
// which would let a read error pass for "not found": for an existing name and a missing one.
TEST(FaultInjection, LooksAtNamesReportTheFault) {
    if (!faultInjectionBuilt) GTEST_SKIP() << "built without ZRV_FAULT_INJECTION";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* description;
        platform::Status (*look)(const char* dosPath);
    };
    const Row rows[] = {
        {"getAttributes",
         [](const char* dosPath) {
             uint16_t attributes = 0;
             return platform::getAttributes(dosPath, attributes);
         }},
        {"listDirectory",
         [](const char* dosPath) {
             platform::DirListing listing;
             return platform::listDirectory(dosPath, listing);
         }},
        {"findEntry",
         [](const char* dosPath) {
             platform::DirEntry entry;
             return platform::findEntry(dosPath, entry);
         }},
        {"directoryIdentity",
         [](const char* dosPath) {
             uint64_t device = 0, inode = 0;
             return platform::directoryIdentity(dosPath, device, inode);
         }},
    };
    for (const Row& row : rows)
        for (const char* dosPath : {".", "MISSING.DIR"}) {
            const auto faulted = [&] {
                setenv("ZRV_FAULT", "1:write", 1);
                const bool failed = row.look(dosPath) == platform::Status::failed;
                const bool thenMissing = row.look("MISSING.DIR") == platform::Status::notFound;
                std::fputs(failed && thenMissing ? "failed, then not found" : "passed", stderr);
                std::_Exit(0);
            };
            EXPECT_EXIT(faulted(), ::testing::ExitedWithCode(0), exactly("failed, then not found"))
                << row.description << " of " << dosPath;
        }
}

}  // namespace
