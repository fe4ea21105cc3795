#include "platform/calls.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::atomic<int> breakFlag{0};  // lock-free: set by the signal handler, read by every thread
// The process's: the hooks its start installs, and the console's break checking, which its end
// puts back as it found it.
void (*breakHook)() = nullptr;
void (*closedOutputHook)() = nullptr;
bool checking = false;
thread_local bool helperThread = false;
thread_local int breakHolds = 0;  // the HeldBreak scopes standing on this thread
std::atomic<bool> helpersStopping{false};

extern "C" void onBreakSignal(int) { breakFlag = 1; }

#ifdef ZRV_FAULT_INJECTION
// ZRV_FAULT="N:kind" makes the main thread's Nth platform call (counted from 1) fail; kind is
// "write" (an I/O error), "full" (no room on the disk), "break" (a Ctrl-Break arrives just
// before it) or "kill" (the process ends at once by SIGKILL, as by kill -9 or a power loss: no
// clean-up). The helpers' calls are not counted: they come in an order of their own at each
// run, and would make the Nth call another one at every run and every number of threads.
struct FaultPlan {
    long callNumber = 0;
    char kind = 0;
};
// The main thread's only, counted from the process's start as the fault tests number them:
// the process's, not one run's.
long callsSoFar = 0;

FaultPlan& faultPlan() {
    static FaultPlan plan = [] {
        FaultPlan p;
        if (const char* text = std::getenv("ZRV_FAULT")) {
            char* end = nullptr;
            p.callNumber = std::strtol(text, &end, 10);
            if (end && *end == ':') p.kind = end[1];
        }
        return p;
    }();
    return plan;
}
#endif

}  // namespace

void setBreakHook(void (*hook)()) { breakHook = hook; }
void setBreakChecking(bool on) { checking = on; }
bool breakChecking() { return checking; }

HeldBreak::HeldBreak() { ++breakHolds; }
HeldBreak::~HeldBreak() { --breakHolds; }
bool breakPending() { return breakFlag != 0; }

void setClosedOutputHook(void (*hook)()) { closedOutputHook = hook; }

void standardOutputClosed() {
    if (!helperThread && checking && breakHolds == 0 && closedOutputHook) closedOutputHook();
}

void installBreakSignals() {
    struct sigaction action {};
    action.sa_handler = onBreakSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking read returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit (ulimit -f) fails as a write, which the clean-up then
    // undoes, instead of killing the process with the update half done.
    std::signal(SIGXFSZ, SIG_IGN);
}

Fault enterCall() {
#ifdef ZRV_FAULT_INJECTION
    FaultPlan& plan = faultPlan();
    Fault fault = Fault::none;
    if (plan.callNumber > 0 && !helperThread && ++callsSoFar == plan.callNumber) {
        if (plan.kind == 'k') std::raise(SIGKILL);
        if (plan.kind == 'b') breakFlag = 1;
        if (plan.kind == 'w') fault = Fault::writeError;
        if (plan.kind == 'f') fault = Fault::diskFull;
    }
#else
    const Fault fault = Fault::none;
#endif
    if (helperThread) return breakFlag || helpersStopping ? Fault::writeError : fault;
    if (breakFlag && checking && breakHolds == 0 && breakHook) {
        breakFlag = 0;
        breakHook();
    }
    return fault;
}

void becomeHelperThread() {
    helperThread = true;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void stopHelperCalls(bool stop) { helpersStopping = stop; }

bool onHelperThread() { return helperThread; }

}  // namespace platform
