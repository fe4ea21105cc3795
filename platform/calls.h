// The gate every platform call passes first: Ctrl-Break checking and test-time fault injection.
#pragma once

namespace platform {

// What the gate tells a call to do.
enum class Fault { none, writeError, diskFull };

// Called by start-up: the function run when a pending Ctrl-Break is seen at a platform call.
void setBreakHook(void (*hook)());
// Break checking on or off (off once the fatal-error clean-up has begun, so it runs to the end).
void setBreakChecking(bool on);
bool breakChecking();
// While one stands on the calling thread, a pending break is not handled there: for code
// that nothing may leave by a throw (a destructor), since the hook ends the run by throwing.
// The break waits for the next call after it.
class HeldBreak {
public:
    HeldBreak();
    ~HeldBreak();
    HeldBreak(const HeldBreak&) = delete;
    HeldBreak& operator=(const HeldBreak&) = delete;
};
// SIGINT, SIGTERM and SIGHUP only set a flag, seen at the next platform call.
void installBreakSignals();
// True while a break is pending and not yet handled.
bool breakPending();

// Called by start-up: the function run when a write to standard output finds that its reader
// has gone (a closed pipe). Run like the break hook: on the main thread, while break checking
// is on, so that it cannot start again inside the clean-up it begins.
void setClosedOutputHook(void (*hook)());
// Told by the write that met the closed pipe.
void standardOutputClosed();

// Run first by every platform call: handles a pending break (through the hook) and returns
// the fault that the fault-injection setting asks this call to report, if any.
Fault enterCall();

// Makes the calling thread a helper that codes members beside the main thread. The break
// signals go to the main thread only, and a helper's calls never run the break hook: they
// fail (as an I/O error) while a break is pending or helpers are being stopped, so that its
// work ends soon and the main thread meets the break at its own next call.
void becomeHelperThread();
void stopHelperCalls(bool stop);
// True on a helper: for the checks at what only the main thread may touch (the lookups kept
// for the run, the file state, the screen).
bool onHelperThread();

}  // namespace platform
