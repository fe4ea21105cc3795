#include "api/program_run.h"

#include "ahead/command_coder.h"
#include "ahead/workers.h"
#include "api/api_error.h"
#include "core/names.h"
#include "core/records.h"
#include "format/member_header.h"
#include "ops/rewrite.h"
#include "platform/codepage.h"
#include "platform/lookup_cache.h"

namespace {

std::mutex programMutex;

void resetProgram() {
    resetRecords();
    resetMemberHeaders();
    resetRewrite();
    setCodingThreads(0);
}

// The library's code for a FatalError: the reading ones it shares with the program's reading,
// the writing ones, and the rest as a failure of the operation.
int codeOfFatalError(int number) {
    switch (number) {
    case errArchiveNotFound: return ZRV_ERR_OPEN;
    case errFileNotFound: return ZRV_ERR_NOT_ARCHIVE;
    case errCannotRead: return ZRV_ERR_READ;
    case errOutOfMemory: return ZRV_ERR_MEMORY;
    case errCannotWrite:
    case errTargetDiskFull: return ZRV_ERR_WRITE;
    default: return ZRV_ERR_FAILED;
    }
}

// Clears what the run's clean-up left behind, and the records with it, whatever the end.
class ProgramScope {
public:
    ProgramScope(Reporter& reporter, unsigned threads) : lock_(programMutex), outer_(useReporter(&reporter)) {
        resetProgram();
        setCodingThreads(threads);
        platform::keepLookups(true);  // what is learnt of directories holds for the call
    }
    ~ProgramScope() {
        platform::keepLookups(false);
        resetProgram();
        useReporter(outer_);
    }
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    Reporter* outer_;
    const CatchingFailures catching_;
};

}  // namespace

DosPath dosPathOf(const std::string& hostPath) {
    std::optional<std::string> converted = platform::fromHostText(hostPath);
    if (!converted || converted->empty()) failWith(ZRV_ERR_ARGUMENT, hostPath);
    DosPath path{*converted, *converted};
    toBackslashes(path.typed);
    upcaseName(path.upper);
    toBackslashes(path.upper);
    return path;
}

void runProgramCode(Reporter& reporter, unsigned threads, const std::function<void()>& command) {
    try {
        const ProgramScope scope(reporter, threads);
        const CommandCoder coder;
        command();
    } catch (const FatalFailure& failure) {
        ApiError error;
        error.code = codeOfFatalError(failure.number);
        error.fatalError = failure.number;
        error.subject = platform::cp866ToUtf8(failure.name);
        throw error;
    }
}
