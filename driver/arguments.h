// The command line's words: command letter, switches, archive name, home directory, patterns.
#pragma once

#include <string>
#include <vector>

// Longest name or word the program takes (the host's PATH_MAX less the terminator).
inline constexpr std::size_t longestName = 4095;

// Takes the command word from the first word (the word is removed when it is the command).
void takeCommandWord(std::vector<std::string>& words);
// The argument loop over the remaining words.
void takeArguments(const std::vector<std::string>& words);
// Where the extension of a DOS-form name begins in its last component (noPosition: none).
std::size_t extensionStart(const std::string& name);
// The extension rule on CommandLine.archiveName, with its question for updating commands.
void applyExtensionRule();
// Defaults after the loop: the archive name must exist, "*.*" for all but D, WorkDirectory.
void finishCommandLine();
