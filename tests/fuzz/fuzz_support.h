// What the fuzz targets share: one entry point per target (LLVMFuzzerTestOneInput), built
// either for libFuzzer or for the replay driver that the test command runs over the corpora;
// a scratch directory; the program's end caught inside the process; the checks that fail a
// run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CoderContext;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// A directory of this process's own, removed at its end: under TMPDIR, which the fuzzing
// script points at a folder of its own.
const std::filesystem::path& scratchDirectory();
void writeWholeFile(const std::filesystem::path& path, const uint8_t* data, std::size_t size);
Bytes readWholeFile(const std::filesystem::path& path);

// What every target's start sets: standard input from /dev/null (a question reads the end of
// input and takes it as N), standard output to /dev/null, a UTF-8 locale (names and texts
// pass through the code-page conversion), UTC, no TMP or ZORVA.
void setUpProcess();
// The error stream as setUpProcess found it, for reports that must be seen.
int reportDescriptor();

// Runs the step; when the program ends the process (a fatal error, the usage screen, the
// answer N) the step stops there and its exit code comes back.
std::optional<int> runToExit(const std::function<void()>& step);

// The targets of the engine alone run the coders on a context of their own: a new one for
// each input, its progress marks discarded, which engineCoder() then gives.
CoderContext& startEngineRun();
CoderContext& engineCoder();

// A failed property: the message, then abort(), which libFuzzer and the replay both report.
[[noreturn]] void fail(const std::string& what);
inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

}  // namespace fuzz
