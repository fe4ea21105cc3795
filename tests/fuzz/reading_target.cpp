// The whole reading path on an arbitrary archive: the commands l (with patterns), v, t and e
// run as main runs them, from the command words on; e twice, with directories and then
// without them over what the first left, replacing it (no questions, no progress bar); then
// l, t and e reading on past damage (--salvage), and --repair into JAIL\NEW.ZRV. The
// process works in its scratch directory, which holds the archive A.ZRV and JAIL\OUT\, where
// e writes; after each run nothing but those may be there and JAIL may hold only OUT. Files
// are limited to 64 MiB (a longer write fails as on a full disk). One helper thread melts
// ahead (ZRV_THREADS=2): the threaded path is taken without a thread per core for each run.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/start_run.h"
#include "tests/fuzz/command_words.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr rlim_t fileSizeLimit = 64 << 20;

void runCommand(std::vector<std::string> words) {
    startRun();
    const std::optional<int> exitCode = fuzz::runToExit([&] { fuzz::runCommandWords(words); });
    fuzz::check(!exitCode || *exitCode == 2, "a reading command ended with an exit code other than 2");
}

// Only the expected names in a directory.
void checkHolds(const std::filesystem::path& directory, std::initializer_list<const char*> names) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        bool expected = false;
        for (const char* allowed : names) expected = expected || name == allowed;
        if (!expected) fuzz::fail("e wrote outside its target: " + (directory / name).string());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpProcess();
    ::setenv("ZRV_THREADS", "2", 1);
    std::filesystem::current_path(fuzz::scratchDirectory());
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::writeWholeFile("A.ZRV", data, size);
    std::filesystem::remove_all("JAIL");
    std::filesystem::create_directories("JAIL/OUT");
    runCommand({"l", "A", "*.TXT", "SUB\\*.*"});
    runCommand({"v", "A"});
    runCommand({"t", "-n", "A"});
    runCommand({"e", "-x", "-m", "-n", "A", "JAIL\\OUT\\"});
    runCommand({"e", "-m", "-c", "-n", "A", "JAIL\\OUT\\"});
    runCommand({"l", "--salvage", "A"});
    runCommand({"t", "-n", "--salvage", "A"});
    runCommand({"e", "-x", "-m", "-c", "-n", "--salvage", "A", "JAIL\\OUT\\"});
    runCommand({"--repair", "A", "JAIL\\NEW"});
    std::filesystem::remove("JAIL/NEW.ZRV");
    checkHolds(".", {"A.ZRV", "JAIL"});
    checkHolds("JAIL", {"OUT"});
    return 0;
}
