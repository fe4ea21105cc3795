// The library's calls that run the program's own command code (extraction, the update): one
// at a time in the process, since the program's records are one per process, each from a
// clean start, with the library's reporter in place of the screen and fatal errors caught.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "core/messages.h"
#include "core/reporter.h"

// A path as the caller gives it (the host's bytes), in the DOS form the commands take: upper
// case with backslashes, and as typed with backslashes (the spelling of what is made of it).
// ZRV_ERR_ARGUMENT when it is empty or has no CP866 form.
struct DosPath {
    std::string upper;
    std::string typed;
};
DosPath dosPathOf(const std::string& hostPath);

// Runs command with the program's records reset and reporter in place, then resets them
// again. A FatalFailure becomes an ApiError: its number in fatal_error, its name the subject.
// threads: as zrv's ZRV_THREADS, 0 for its default.
void runProgramCode(Reporter& reporter, unsigned threads, const std::function<void()>& command);
