// The console, the process and its surroundings: error stream, keyboard, switch character,
// environment, command-line words, the command interpreter and the end of the process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is not open (0 for
// reading, 1 and 2 for writing), so that no file the program opens later gets one of them:
// its messages would be written into that file, and its answers read from it. Run first.
void openMissingStandardStreams();

// Writes the program's CP866 text to the error stream. Unless that is a regular file it is
// held until a line end comes, 50 ms have passed since the last write, standard output is
// written (the two may share a screen or a file, and keep the order of their bytes there), a
// key is read, a command runs, a file is flushed to the disk or the process ends;
// writeHeldErrorText writes it out at any other moment that needs it.
void writeErrorText(std::string_view cp866);
void writeHeldErrorText();
// Writes text already in the host's charset (a host path among the program's texts) to the
// error stream as it stands.
void writeErrorHostText(std::string_view hostText);
// One byte to the error stream (a progress mark), converted and held like any text.
void writeErrorByte(char cp866);

// One key without echo: a terminal is read in non-canonical mode, restored at once; otherwise
// one byte of standard input. Nothing at the end of input.
std::optional<char> readKey();

// The switch character: "-", the POSIX convention, so "/" always starts a path.
char switchCharacter();

// An environment variable's value in CP866; nothing when it is not set or has no CP866 form.
std::optional<std::string> environmentValue(const char* name);
// The command-line words in CP866; nothing for a word that has no CP866 form.
std::vector<std::optional<std::string>> commandLineWords(int argc, char** argv);

// Runs a host command line through /bin/sh -c and waits, ignoring SIGINT meanwhile. True when
// the command ran and ended with exit code 0.
bool runCommandLine(const std::string& hostCommand);

// Writes the held error text, flushes standard output, restores the terminal and ends the
// process.
[[noreturn]] void exitProcess(int code);

}  // namespace platform
