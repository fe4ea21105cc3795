#include "tests/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/coder_context.h"
#include "engine/engine_io.h"
#include "platform/stream.h"

namespace fuzz {
namespace {

// Thrown in place of the end of the process while runToExit runs a step.
struct ProcessExit {
    int code;
};

bool catchingExit = false;

// The error stream as it was at start, before libFuzzer or the replay silence the program's.
int reportFd = 2;

struct ScratchDirectory {
    std::filesystem::path path;
    pid_t owner = ::getpid();
    ScratchDirectory() {
        path = std::filesystem::temp_directory_path() / ("zrv-fuzz-" + std::to_string(owner));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDirectory() {
        if (::getpid() != owner) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void discardMark(char) {}

void redirectToNull(int descriptor, int flags) {
    const int null = ::open("/dev/null", flags);
    if (null < 0) return;
    ::dup2(null, descriptor);
    ::close(null);
}

}  // namespace

int reportDescriptor() { return reportFd; }

const std::filesystem::path& scratchDirectory() {
    static ScratchDirectory directory;
    return directory.path;
}

void writeWholeFile(const std::filesystem::path& path, const uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) fail("cannot write the scratch file " + path.string());
}

Bytes readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void setUpProcess() {
    reportFd = ::dup(2);
    if (reportFd < 0) reportFd = 2;
    redirectToNull(0, O_RDONLY);
    redirectToNull(1, O_WRONLY);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::unsetenv("TMP");
    ::unsetenv("ZORVA");
    scratchDirectory();
}

std::optional<int> runToExit(const std::function<void()>& step) {
    catchingExit = true;
    std::optional<int> code;
    try {
        step();
    } catch (const ProcessExit& exit) {
        code = exit.code;
    }
    catchingExit = false;
    platform::Stream::standardOutput().flush();
    return code;
}

namespace {
// The context of the engine-alone target's input in hand.
std::unique_ptr<CoderContext> currentCoder;
}  // namespace

CoderContext& startEngineRun() {
    currentCoder = std::make_unique<CoderContext>();
    currentCoder->ProgressMeter.nextMark = neverMark;
    currentCoder->markWriter = discardMark;
    return *currentCoder;
}

CoderContext& engineCoder() { return *currentCoder; }

void fail(const std::string& what) {
    const std::string line = "fuzz property failed: " + what + "\n";
    [[maybe_unused]] const auto written = ::write(reportFd, line.data(), line.size());
    std::abort();
}

}  // namespace fuzz

// The build links the program with --wrap for platform::exitProcess, so every end of the
// process the program asks for comes here: inside runToExit it unwinds back to the step, the
// destructors on the way running as they would not at a real exit; elsewhere it ends the
// process as usual.
extern "C" [[noreturn]] void __real__ZN8platform11exitProcessEi(int code);

extern "C" [[noreturn]] void __wrap__ZN8platform11exitProcessEi(int code) {
    if (fuzz::catchingExit) throw fuzz::ProcessExit{code};
    __real__ZN8platform11exitProcessEi(code);
}
