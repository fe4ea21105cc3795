// zrv-bench: freezes and melts files with the engine and, on the same files in the same run,
// compresses and decompresses them with gzip -6, gzip -1 and zstd -3; prints sizes, MB/s and
// ratios per file and in total (speed beside each tool, and zrv's time as a multiple of the
// tool's), and the peak memory. Run by hand, never by the tests.
//
//   zrv-bench [--zrv-only] [--repeats N] [file-or-directory ...]     (default: ../shared/corpus)
//
// --zrv-only skips the other tools (for profiling the engine alone); --repeats N takes the best
// of N runs instead of 5 (more steady figures on a busy machine).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/coder_context.h"
#include "engine/decoders.h"
#include "engine/engine_io.h"
#include "engine/freeze.h"
#include "platform/file.h"
#include "platform/stream.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

int repeats = 5;  // each figure is the best of this many runs

// Times are CPU seconds (user and system) so that other work on the machine does not count:
// the process's own for the engine, each child's own for the tools.
double cpuSeconds() {
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

double secondsOf(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

struct Measure {
    uint64_t packed = 0;
    double compressSeconds = 0;
    double decompressSeconds = 0;
};

struct Tool {
    const char* name;
    std::vector<std::string> compress;    // reads the file named last, writes standard output
    std::vector<std::string> decompress;  // reads standard input, writes standard output
};

const Tool tools[] = {
    {"gzip -6", {"gzip", "-6", "-c", "-n"}, {"gzip", "-d", "-c"}},
    {"gzip -1", {"gzip", "-1", "-c", "-n"}, {"gzip", "-d", "-c"}},
    {"zstd -3", {"zstd", "-3", "-q", "-c"}, {"zstd", "-d", "-q", "-c"}},
};
constexpr int toolCount = sizeof tools / sizeof tools[0];

// Runs argv with standard input and output on the given files; the seconds it took.
double runTimed(std::vector<std::string> argv, const std::string& in, const std::string& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", args[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    const double seconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        std::exit(1);
    }
    return seconds;
}

double bestOf(auto run) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) best = std::min(best, run());
    return best;
}

void openOrExit(const std::string& path, platform::OpenMode mode, platform::Stream& stream) {
    if (platform::Stream::open(path, mode, stream) != platform::Status::ok) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
}

// The one context of the run: each member frozen starts from the bytes the last one carried,
// as in the program.
CoderContext& benchCoder() {
    static const auto coder = std::make_unique<CoderContext>();
    return *coder;
}

// Freezes file into packedPath; returns the seconds and sets packed size and CRC.
double freezeFile(const std::string& file, const std::string& packedPath, uint64_t size, Measure& m, uint16_t& crc) {
    platform::Stream in, out;
    openOrExit(file, platform::OpenMode::read, in);
    openOrExit(packedPath, platform::OpenMode::createReadWrite, out);
    CoderContext& coder = benchCoder();
    EngineIoRecord& io = coder.EngineIo;
    const double start = cpuSeconds();
    io = EngineIoRecord{};
    io.input = &in;
    io.output = &out;
    io.remaining = static_cast<int64_t>(size);
    freezeMember(coder);
    out.close();
    const double seconds = cpuSeconds() - start;
    m.packed = io.packedSize;
    crc = io.crc;
    return seconds;
}

double meltFile(const std::string& packedPath, uint64_t size, uint16_t expectedCrc) {
    platform::Stream in, out;
    openOrExit(packedPath, platform::OpenMode::read, in);
    platform::Handle nul = platform::noHandle;
    platform::openNullDevice(nul);
    out.attach(nul);
    CoderContext& coder = benchCoder();
    EngineIoRecord& io = coder.EngineIo;
    const double start = cpuSeconds();
    io = EngineIoRecord{};
    io.input = &in;
    io.output = &out;
    io.remaining = static_cast<int64_t>(size);
    if (size > 0) meltMember(coder);
    out.close();
    const double seconds = cpuSeconds() - start;
    if (size > 0 && io.crc != expectedCrc) {
        std::fprintf(stderr, "melting %s gave a wrong CRC\n", packedPath.c_str());
        std::exit(1);
    }
    return seconds;
}

double mbPerSecond(uint64_t bytes, double seconds) { return seconds > 0 ? bytes / seconds / 1e6 : 0; }

bool zrvOnly = false;

std::vector<std::string> filesOf(int argc, char** argv) {
    std::vector<std::string> roots;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--zrv-only") {
            zrvOnly = true;
        } else if (std::string(argv[i]) == "--repeats" && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else {
            roots.push_back(argv[i]);
        }
    }
    if (roots.empty()) roots.push_back("../shared/corpus");
    std::vector<std::string> files;
    for (const auto& root : roots) {
        if (fs::is_directory(root)) {
            for (const auto& entry : fs::recursive_directory_iterator(root))
                if (entry.is_regular_file()) files.push_back(entry.path().string());
        } else if (fs::is_regular_file(root)) {
            files.push_back(root);
        } else {
            std::fprintf(stderr, "no such file or directory: %s\n", root.c_str());
            std::exit(1);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    benchCoder().ProgressMeter.nextMark = neverMark;
    const std::vector<std::string> files = filesOf(argc, argv);
    const fs::path scratch = fs::temp_directory_path() / ("zrv-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const std::string packedPath = (scratch / "packed").string();
    const std::string emptyPath = (scratch / "empty").string();
    const std::string toolOut = (scratch / "tool-out").string();
    const std::string toolPacked = (scratch / "tool-packed").string();
    { platform::Stream e; openOrExit(emptyPath, platform::OpenMode::createWrite, e); }

    // Each tool's start-up, measured on an empty input, is taken off its times so that small
    // files compare coding speed rather than process creation.
    const int toolsRun = zrvOnly ? 0 : toolCount;
    double startup[toolCount][2];
    for (int t = 0; t < toolsRun; ++t) {
        auto args = tools[t].compress;
        args.push_back(emptyPath);
        startup[t][0] = bestOf([&] { return runTimed(args, emptyPath, toolPacked); });
        startup[t][1] = bestOf([&] { return runTimed(tools[t].decompress, toolPacked, toolOut); });
    }

    std::printf("%-28s %9s | %-23s | ", "file", "bytes", "zrv  ratio  frz  melt");
    for (int t = 0; t < toolsRun; ++t) std::printf("%-7s ratio  comp  dec  | ", tools[t].name);
    std::printf("\n");
    uint64_t totalBytes = 0;
    Measure zrvTotal, toolTotal[toolCount];
    for (const std::string& file : files) {
        const uint64_t size = fs::file_size(file);
        totalBytes += size;
        Measure zrv;
        uint16_t crc = 0;
        zrv.compressSeconds = bestOf([&] { return freezeFile(file, packedPath, size, zrv, crc); });
        zrv.decompressSeconds = bestOf([&] { return meltFile(packedPath, size, crc); });
        zrvTotal.packed += zrv.packed;
        zrvTotal.compressSeconds += zrv.compressSeconds;
        zrvTotal.decompressSeconds += zrv.decompressSeconds;
        const double ratio = size ? 100.0 * zrv.packed / size : 100.0;
        std::printf("%-28s %9llu | %5.1f%% %6.1f %6.1f    | ", fs::path(file).filename().string().c_str(),
                    static_cast<unsigned long long>(size), ratio, mbPerSecond(size, zrv.compressSeconds),
                    mbPerSecond(size, zrv.decompressSeconds));
        for (int t = 0; t < toolsRun; ++t) {
            auto args = tools[t].compress;
            args.push_back(file);
            Measure m;
            m.compressSeconds = std::max(1e-6, bestOf([&] { return runTimed(args, emptyPath, toolPacked); }) - startup[t][0]);
            m.packed = fs::file_size(toolPacked);
            m.decompressSeconds =
                std::max(1e-6, bestOf([&] { return runTimed(tools[t].decompress, toolPacked, toolOut); }) - startup[t][1]);
            toolTotal[t].packed += m.packed;
            toolTotal[t].compressSeconds += m.compressSeconds;
            toolTotal[t].decompressSeconds += m.decompressSeconds;
            std::printf("%6.1f%% %6.1f %6.1f | ", size ? 100.0 * m.packed / size : 100.0, mbPerSecond(size, m.compressSeconds),
                        mbPerSecond(size, m.decompressSeconds));
        }
        std::printf("\n");
    }

    std::printf("\nTotal: %llu bytes in %zu files (CPU time, best of %d runs; tools' start-up taken off)\n",
                static_cast<unsigned long long>(totalBytes), files.size(), repeats);
    std::printf("  %-8s packed %10llu (%5.1f%%)  compress %7.1f MB/s  decompress %7.1f MB/s\n", "zrv",
                static_cast<unsigned long long>(zrvTotal.packed), 100.0 * zrvTotal.packed / std::max<uint64_t>(1, totalBytes),
                mbPerSecond(totalBytes, zrvTotal.compressSeconds), mbPerSecond(totalBytes, zrvTotal.decompressSeconds));
    for (int t = 0; t < toolsRun; ++t) {
        const Measure& m = toolTotal[t];
        std::printf("  %-8s packed %10llu (%5.1f%%)  compress %7.1f MB/s  decompress %7.1f MB/s"
                    "   zrv/%s: size %.3f  freeze %.2fx  melt %.2fx  (zrv's time: freeze %.2fx, melt %.2fx)\n",
                    tools[t].name, static_cast<unsigned long long>(m.packed), 100.0 * m.packed / std::max<uint64_t>(1, totalBytes),
                    mbPerSecond(totalBytes, m.compressSeconds), mbPerSecond(totalBytes, m.decompressSeconds), tools[t].name,
                    static_cast<double>(zrvTotal.packed) / std::max<uint64_t>(1, m.packed),
                    m.compressSeconds / zrvTotal.compressSeconds, m.decompressSeconds / zrvTotal.decompressSeconds,
                    zrvTotal.compressSeconds / m.compressSeconds, zrvTotal.decompressSeconds / m.decompressSeconds);
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("Peak memory of zrv-bench (engine and streams): %ld KB\n", usage.ru_maxrss);
    fs::remove_all(scratch);
    return 0;
}
