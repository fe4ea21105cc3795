// Messages, questions and fatal errors: the one way the program fails, with its clean-up.
#pragma once

#include <string>
#include <string_view>

#include "core/texts.h"
#include "platform/file.h"
#include "platform/stream.h"

// The numbered texts, FatalError[0] to FatalError[27]: the first rows of the text table, in
// the language of the run. Most are raised through fatalError, a few printed directly.
struct FatalErrorTexts {
    const char* operator[](int number) const;
};
inline constexpr FatalErrorTexts FatalError{};

// A fatal error as a value: its FatalError number (-1 for a text of its own or none), the name
// it quoted, and the exit code it ends the run with.
struct FatalFailure {
    int number = -1;
    std::string name;
    int exitCode = 2;
};

// While one stands on the calling thread, fatalError throws its FatalFailure after the
// clean-up in place of ending the process: the program's main and the library's calls catch it.
class CatchingFailures {
public:
    CatchingFailures();
    ~CatchingFailures();
    CatchingFailures(const CatchingFailures&) = delete;
    CatchingFailures& operator=(const CatchingFailures&) = delete;
};

// Reports the error, undoes what the command left half done and ends the run (2, or 3 while
// the finished archive is being copied into place): the process, or by a FatalFailure the
// scope of a CatchingFailures.
[[noreturn]] void fatalError(int number);
[[noreturn]] void fatalError(int number, std::string_view name);
// The same road for a failure that has no number of its own (a text given here).
[[noreturn]] void fatalMessage(const char* text, std::string_view name);

// Standard output: the text, " : '%s'" with the name when there is one, a line end.
void printNotice(std::string_view text);
void printNotice(std::string_view text, std::string_view name);
// Reads keys until Y or N (either case), echoes it with a line end on the error stream; the
// end of input answers N, says once in the run that no answer could be read, and makes the
// exit code 1.
char askYesNo();

// Opens or raises: FatalError 25 when access is denied, else the number given, with the name.
void openOrDie(std::string_view name, platform::OpenMode mode, int error, platform::Stream& stream);
// The same judgement of an open's status that the caller made itself.
void dieUnlessOpened(platform::Status status, std::string_view name, int error);

// The break hook: raises FatalError 17.
[[noreturn]] void onCtrlBreak();
// The closed-output hook: the clean-up of a Ctrl-Break without any message, exit code 2.
[[noreturn]] void onClosedOutput();
// Exit hook: break checking back to what it was at start.
void restoreBreakState();

// CP866 text to the error stream (held until a line end, as platform::writeErrorText tells)
// and to standard output. A failed write to standard output is a write error like any other,
// named as standardOutputName. While standard output carries a result alone
// (CommandLine.resultAlone), printOutput's messages go to the error stream, and the result
// goes out through printResult (CP866 text, converted as any other) or printResultBytes
// (bytes as they are).
void printError(std::string_view text);
void printOutput(std::string_view text);
void printResult(std::string_view text);
void printResultBytes(std::string_view bytes);
inline constexpr const char* standardOutputName = "stdout";
// A name from an archive as standard output may show it: on a terminal each control byte
// (below 0x20, and 0x7F) becomes "?", so that an archive cannot send escape sequences to the
// user's screen; into a file or a pipe the bytes go as they are.
std::string shownName(std::string_view name);
// Ends the program: standard output's last bytes written out (their failure is a write
// error), then the exit code.
[[noreturn]] void exitProgram(int code);
// printf into a string; the arguments are CP866 texts and numbers.
std::string textf(const char* format, ...) __attribute__((format(printf, 1, 2)));
