// The updating commands on an arbitrary old archive: d (one name, then every member), u, f and
// a run as main runs them, from the command words on, each on a fresh copy of the archive A.ZRV
// in the scratch directory beside three fixed files (no questions, no progress bar). After each
// run: the exit code is 0, 1 or 2 (3 belongs to the copy from a work directory, not used here);
// the directory holds only the archive and the fixed files, so no backup or temporary archive
// is left; the fixed files are as they were; and when the run succeeded, the archive is there
// (after d it may be gone, every member deleted) and, when the readers' first header is at
// byte 0, tests no worse than the old one did (t exits 0 on it when it did on the old). Files
// are limited to 64 MiB; one helper thread freezes and melts ahead (ZRV_THREADS=2).
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/records.h"
#include "driver/start_run.h"
#include "format/member_header.h"
#include "tests/fuzz/command_words.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr rlim_t fileSizeLimit = 64 << 20;
constexpr const char* archiveName = "A.ZRV";

// README.TXT is newer than any member a seed holds of that name, so u and f replace it;
// NEW.TXT is in no seed, so u adds it; DATA.BIN is what a adds.
struct FixedFile {
    const char* name;
    std::string data;
    fs::file_time_type time;
};
std::vector<FixedFile> fixedFiles;

int runCommand(std::vector<std::string> words) {
    startRun();
    const std::optional<int> exitCode = fuzz::runToExit([&] {
        fuzz::runCommandWords(words);
        exitProgram(CommandLine.exitStatus);
    });
    fuzz::check(exitCode.has_value(), "a command returned without ending the program");
    return *exitCode;
}

bool archivePresent() { return fs::exists(archiveName); }

int testArchive() { return runCommand({"t", "-n", "A"}); }

void checkDirectory(const std::string& command) {
    for (const auto& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        bool expected = name == archiveName;
        for (const FixedFile& file : fixedFiles) expected = expected || name == file.name;
        if (!expected) fuzz::fail(command + " left " + name + " in the archive's directory");
    }
    for (const FixedFile& file : fixedFiles) {
        const fuzz::Bytes now = fuzz::readWholeFile(file.name);
        std::error_code error;
        if (std::string(now.begin(), now.end()) != file.data || fs::last_write_time(file.name, error) != file.time)
            fuzz::fail(command + " changed the source file " + file.name);
    }
}

// The reading commands find the first header by its pattern, behind any prefix; the updating
// commands read the old archive from its first byte. Only when the readers' first header is at
// byte 0 do both walk the same members, so that the new archive can be held to the old one's
// test: behind a prefix (a self-extracting program, or bytes the readers take for one, such as
// a header whose checksum holds but whose method field is malformed) they walk other ones.
bool walksAgree(const uint8_t* data, std::size_t size) { return firstHeaderOffset(data, size) == 0; }

// One updating command on a fresh copy of the old archive, whose t exit code is oldTest.
void runUpdate(const uint8_t* data, std::size_t size, int oldTest, std::vector<std::string> words) {
    const std::string command = words.front();
    fuzz::writeWholeFile(archiveName, data, size);
    const int code = runCommand(std::move(words));
    fuzz::check(code == 0 || code == 1 || code == 2, "an updating command ended with an exit code other than 0, 1 or 2");
    checkDirectory(command);
    if (code != 0) return;
    if (!archivePresent()) {
        fuzz::check(command == "d", "an update that succeeded left no archive");
        return;
    }
    if (!walksAgree(data, size)) return;
    const int newTest = testArchive();
    if (newTest > oldTest || (oldTest == 0 && newTest != 0))
        fuzz::fail(command + " succeeded, and t then exited " + std::to_string(newTest) + " where it exited " +
                   std::to_string(oldTest) + " on the old archive");
}

void writeFixedFile(const char* name, std::string data, int64_t secondsSince1970) {
    fuzz::writeWholeFile(name, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    const std::chrono::sys_seconds time{std::chrono::seconds(secondsSince1970)};
    fs::last_write_time(name, std::chrono::file_clock::from_sys(time));
    fixedFiles.push_back({name, std::move(data), fs::last_write_time(name)});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpProcess();
    ::setenv("ZRV_THREADS", "2", 1);
    fs::current_path(fuzz::scratchDirectory());
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string text;
    for (int line = 0; line < 40; ++line)
        text += "The fixed file beside the old archive, line " + std::to_string(line) + "\r\n";
    writeFixedFile("README.TXT", text, 1600000000);  // 2020
    writeFixedFile("NEW.TXT", "new\r\n", 1600000000);
    std::string data;
    for (int i = 0; i < 700; ++i) data += static_cast<char>(i * 37 % 251);
    writeFixedFile("DATA.BIN", data, 1500000000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::writeWholeFile(archiveName, data, size);
    const int oldTest = testArchive();
    checkDirectory("t");
    runUpdate(data, size, oldTest, {"d", "-m", "-n", "A", "README.TXT"});
    runUpdate(data, size, oldTest, {"d", "-m", "-n", "A", "*.*"});
    runUpdate(data, size, oldTest, {"u", "-m", "-n", "A", "README.TXT", "NEW.TXT"});
    runUpdate(data, size, oldTest, {"f", "-m", "-n", "A"});
    runUpdate(data, size, oldTest, {"a", "-m", "-n", "A", "DATA.BIN"});
    fs::remove(archiveName);
    return 0;
}
