#include "platform/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "platform/calls.h"
#include "platform/codepage.h"
#include "platform/stream.h"

namespace platform {
namespace {

void writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so each pass resumes after those already
        // written.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;  // the error stream has nowhere else to report to
        done += static_cast<std::size_t>(n);
    }
}

// The error stream's text not yet written: a progress line goes out whole instead of a write
// for its label, one for each mark and one for its end, and into a pipe or a device that is
// no terminal (where no screen shows each line as it comes) lines go out together. Only the
// main thread prints. An error stream into a regular file is written at once: that file may
// be one the command reads or makes (zrv a X *.* 2> LOG.TXT), and must grow with each text as
// it is printed.
struct HeldErrorText {
    bool holds = false;
    bool lineAtATime = false;  // a terminal
    std::string bytes;
    int64_t lastWrite = 0;  // milliseconds on the coarse monotonic clock
};

HeldErrorText& heldErrorText() {
    static HeldErrorText held = [] {
        struct stat info {};
        const bool holds = ::fstat(STDERR_FILENO, &info) == 0 && !S_ISREG(info.st_mode);
        return HeldErrorText{holds, ::isatty(STDERR_FILENO) == 1, {}, {}};
    }();
    return held;
}

// A member coded for seconds still shows its marks as they come, this often at the least.
constexpr int64_t screenRefreshMilliseconds = 50;

// The coarse clock (a few milliseconds' steps) is asked at every mark: it costs little.
int64_t milliseconds() {
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void holdErrorText(std::string_view hostText) {
    HeldErrorText& held = heldErrorText();
    if (!held.holds) {
        writeAll(STDERR_FILENO, hostText);
        return;
    }
    held.bytes.append(hostText);
    if ((held.lineAtATime && hostText.find('\n') != std::string_view::npos) ||
        milliseconds() - held.lastWrite >= screenRefreshMilliseconds)
        writeHeldErrorText();
}

}  // namespace

void writeHeldErrorText() {
    HeldErrorText& held = heldErrorText();
    if (held.bytes.empty()) return;
    writeAll(STDERR_FILENO, held.bytes);
    held.bytes.clear();
    held.lastWrite = milliseconds();
}

void openMissingStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor is this one: those below it are open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) ::close(opened);
        if (opened != fd) ::_exit(2);  // nowhere safe to write: no archive may take this descriptor
    }
}

void writeErrorText(std::string_view cp866) {
    enterCall();
    holdErrorText(toHostText(cp866));
}

void writeErrorHostText(std::string_view hostText) {
    enterCall();
    holdErrorText(hostText);
}

void writeErrorByte(char cp866) { writeErrorText(std::string_view(&cp866, 1)); }

std::optional<char> readKey() {
    enterCall();
    writeHeldErrorText();  // the question is on the screen before its answer is awaited
    char key = 0;
    ssize_t n = 0;
    if (::isatty(STDIN_FILENO)) {
        termios saved {};
        ::tcgetattr(STDIN_FILENO, &saved);
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        n = ::read(STDIN_FILENO, &key, 1);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    } else {
        n = ::read(STDIN_FILENO, &key, 1);
    }
    if (n < 0) enterCall();  // interrupted by a break signal: honour it
    if (n != 1) return std::nullopt;
    return key;
}

char switchCharacter() {
    enterCall();
    return '-';
}

std::optional<std::string> environmentValue(const char* name) {
    enterCall();
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    // A variable set to nothing gives an empty string, not nullopt.
    return fromHostText(value);
}

std::vector<std::optional<std::string>> commandLineWords(int argc, char** argv) {
    std::vector<std::optional<std::string>> words;
    // Unconvertible words keep their place: argv[i] is always words[i - 1].
    for (int i = 1; i < argc; ++i) words.push_back(fromHostText(argv[i]));
    return words;
}

bool runCommandLine(const std::string& hostCommand) {
    enterCall();
    writeHeldErrorText();
    Stream::standardOutput().flush();
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &saved);
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(SIGINT, &standard, nullptr);
        ::sigaction(SIGPIPE, &standard, nullptr);
        ::sigaction(SIGXFSZ, &standard, nullptr);
        ::execl("/bin/sh", "sh", "-c", hostCommand.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool succeeded = false;
    if (child > 0) {
        int status = 0;
        pid_t waited = 0;
        while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        succeeded = waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ::sigaction(SIGINT, &saved, nullptr);
    return succeeded;
}

void exitProcess(int code) {
    writeHeldErrorText();
    Stream::standardOutput().flush();
    std::exit(code);
}

}  // namespace platform
