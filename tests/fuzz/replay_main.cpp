// The replay driver: runs a fuzz target once over every file of the folders (or files) named
// on its command line, in name order, as the test command does with the checked-in corpora.
// The program's own output is discarded; the driver's lines and any sanitizer report go to
// the error stream as it was at start. A failed property or a crash ends it abnormally.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

// Present when the driver is built with a sanitizer: where its reports go.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

void say(const std::string& text) {
    const std::string line = text + "\n";
    [[maybe_unused]] const auto written = ::write(fuzz::reportDescriptor(), line.data(), line.size());
}

std::vector<std::filesystem::path> inputsOf(const std::vector<std::filesystem::path>& arguments) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& argument : arguments) {
        if (!std::filesystem::is_directory(argument)) {
            inputs.push_back(argument);
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argument))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    // Made absolute first: a target may change its working directory when it starts.
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(std::filesystem::absolute(argv[i]));
    if (arguments.empty()) {
        std::fprintf(stderr, "usage: %s corpus-folder-or-file...\n", argv[0]);
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    if (__sanitizer_set_report_fd)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(fuzz::reportDescriptor())));
    const int null = ::open("/dev/null", O_WRONLY);
    if (null > 2) {
        ::dup2(null, 2);
        ::close(null);
    }

    const std::vector<std::filesystem::path> inputs = inputsOf(arguments);
    for (const auto& input : inputs) {
        say("replay " + input.string());
        const fuzz::Bytes bytes = fuzz::readWholeFile(input);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    say(std::to_string(inputs.size()) + " inputs replayed");
    return inputs.empty() ? 1 : 0;
}
