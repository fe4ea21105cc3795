/*
 * Sends text to the reporter, asks yes/no questions, and ends a run that fails. The fatal entry
 * points all meet in raise, which closes and removes what FileState says is half done, then throws
 * a FatalFailure if a CatchingFailures stands on the calling thread, or else exits the process.
 * CommandLine is the other shared state: it picks the stream for notices and holds the exit status
 * that an unanswered question sets.
 */
#include "core/messages.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>

#include "core/records.h"
#include "core/reporter.h"
#include "platform/calls.h"
#include "platform/console.h"

const char* FatalErrorTexts::operator[](int number) const {
    assert(number >= 0 && number < fatalErrorCount);
    return textOf(static_cast<TextId>(number));
}

std::string textf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call uses up args, so the writing call needs a copy taken before it.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A format failure gives a negative length and ends as an empty text. For "%c\n" with Y the
    // length is 2, and the second call is told 3, so that the terminator lands just past the text
    // and does not cost it its last character.
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// Helpers print nothing and never end the process: every way to the screen, and every end,
// checks that it is the main thread's.

void printError(std::string_view text) {
    assert(!platform::onHelperThread());
    reporter().error(text);
}

void printResult(std::string_view text) {
    assert(!platform::onHelperThread());
    reporter().result(text);
}

void printResultBytes(std::string_view bytes) {
    assert(!platform::onHelperThread());
    reporter().resultBytes(bytes);
}

void printOutput(std::string_view text) {
    if (CommandLine.resultAlone())
        printError(text);
    else
        printResult(text);
}

std::string shownName(std::string_view name) {
    static const bool onTerminal = platform::isConsole(platform::Stream::standardOutput().handle());
    std::string shown(name);
    // The cast matters where char is signed: a CP866 letter at 0x80 or above would be negative
    // there, count as below 0x20 and turn into "?".
    if (onTerminal)
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

void exitProgram(int code) {
    assert(!platform::onHelperThread());
    // Flushed before the exit so that a failed write still changes the outcome: fatalError does
    // not return, and code is then dropped.
    if (!platform::Stream::standardOutput().flush()) fatalError(errCannotWrite, standardOutputName);
    platform::exitProcess(code);
}

namespace {

// A count and not a flag, so that the end of an inner CatchingFailures leaves an outer one in
// force.
thread_local int failureCatchers = 0;

// The message of text and name (none without a text), then the clean-up and the end.
[[noreturn]] void raise(int number, const char* text, const std::string_view* name) {
    assert(!platform::onHelperThread());
    platform::setBreakChecking(false);  // the clean-up runs to its end
    FileStateRecord& state = FileState;
    // The half-written copy is deleted, but the temporary archive is spared further down, as it
    // holds the finished archive. Clearing archiveStream keeps the later step from closing it a
    // second time.
    if (state.copyingToArchive) {
        printError(textf("\n%s\n", FatalError[textCopyFailed]));
        if (state.archiveStream) state.archiveStream->close();
        if (!state.copyName.empty()) platform::deleteFile(state.copyName);
        state.archiveStream = nullptr;
    }
    if (text) {
        std::string message = textf("\n%s", text);
        if (name) message += textf(" : '%.*s'", static_cast<int>(name->size()), name->data());
        printError(message + "\n");
    }
    if (state.memberStream) {
        state.memberStream->close();
        if (!CommandLine.updatingCommand) platform::deleteFile(state.outputName);
    }
    if (state.archiveStream) state.archiveStream->close();
    if (!state.backupName.empty()) {
        if (state.archiveInPlace)
            platform::deleteFile(state.backupName);
        else
            platform::renameFile(state.backupName, spelledArchiveName());
    }
    if (state.tempArchiveStream) {
        state.tempArchiveStream->close();
        if (!state.copyingToArchive) platform::deleteFile(state.tempArchiveName);
    }
    const int exitCode = state.copyingToArchive ? 3 : 2;
    // The name is copied into the exception, because the caller's view may point at storage that
    // unwinding destroys.
    if (failureCatchers > 0) throw FatalFailure{number, name ? std::string(*name) : std::string(), exitCode};
    platform::exitProcess(exitCode);
}

}  // namespace

CatchingFailures::CatchingFailures() { ++failureCatchers; }
CatchingFailures::~CatchingFailures() { --failureCatchers; }

void fatalError(int number) { raise(number, FatalError[number], nullptr); }
void fatalError(int number, std::string_view name) { raise(number, FatalError[number], &name); }
void fatalMessage(const char* text, std::string_view name) { raise(-1, text, &name); }

void printNotice(std::string_view text) { printOutput(std::string(text) + "\n"); }

void printNotice(std::string_view text, std::string_view name) {
    printOutput(std::string(text) + " : '" + std::string(name) + "'\n");
}

char askYesNo() {
    assert(!platform::onHelperThread());
    char answer = 0;
    bool inputEnded = false;
    while (answer != 'Y' && answer != 'N') {
        const auto key = reporter().key();
        if (!key) {
            answer = 'N';
            inputEnded = true;
            break;
        }
        // Only a to z are shifted: 'y' is 121, and 121 - 32 = 89 is 'Y'. A key that is neither
        // answer goes round the loop again without an echo.
        answer = *key >= 'a' && *key <= 'z' ? static_cast<char>(*key - 32) : *key;
    }
    printError(textf("%c\n", answer));
    // Nobody said N: a script's run that skipped what it asked about did not do its job.
    if (inputEnded) {
        if (!CommandLine.questionUnanswered) printError(textf("%s\n", textOf(textNoAnswer)));
        CommandLine.questionUnanswered = true;
        CommandLine.exitStatus = 1;
    }
    return answer;
}

void openOrDie(std::string_view name, platform::OpenMode mode, int error, platform::Stream& stream) {
    dieUnlessOpened(platform::Stream::open(name, mode, stream), name, error);
}

// Denied access is tested first, so it overrides the number the caller chose. A return from here
// means the status was ok.
void dieUnlessOpened(platform::Status status, std::string_view name, int error) {
    if (status == platform::Status::accessDenied) fatalError(errReadOnly, name);
    if (status != platform::Status::ok) fatalError(error, name);
}

void onCtrlBreak() { fatalError(errCtrlBreak); }

// The reader of standard output has gone: nobody is left to read a message there, and one on
// the error stream would only tell the user what the pipe's own end knows already.
void onClosedOutput() { raise(-1, nullptr, nullptr); }

void restoreBreakState() { platform::setBreakChecking(CommandLine.savedBreakState); }
