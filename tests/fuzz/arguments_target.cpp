// parseSwitchWord and the argument loop on arbitrary words. The input is split at its zero
// bytes: the first piece is the value of ZORVA (none when empty), the others the command
// line's words, taken through the host's conversion as main takes them. The loop ends in a
// fatal error, the usage screen or the answer N to a question, or leaves a command line the
// commands can rely on: a command letter, flags of 0, 1 or 2, patterns in their 11-character
// form behind a directory part that is empty or ends in a separator, names of bounded length.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/records.h"
#include "driver/arguments.h"
#include "driver/start_run.h"
#include "driver/switches.h"
#include "platform/console.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<std::string> piecesOf(const uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back().push_back(static_cast<char>(data[i]));
    }
    return pieces;
}

bool endsInSeparatorOrEmpty(const std::string& path) {
    return path.empty() || path.back() == '\\' || path.back() == ':';
}

void checkCommandLine() {
    fuzz::check(CommandLine.commandLetter != 0 && std::strchr("EXTDLVAUMFPS", CommandLine.commandLetter),
                "no command letter");
    for (const uint8_t flag : {SwitchFlags.flagR, SwitchFlags.flagP, SwitchFlags.flagX, SwitchFlags.flagM,
                               SwitchFlags.flagA, SwitchFlags.flagC, SwitchFlags.flagV, SwitchFlags.flagW,
                               SwitchFlags.flagN, SwitchFlags.flagT})
        fuzz::check(flag <= 2, "a flag beyond 2");
    fuzz::check(CommandLine.patternCount >= 0 &&
                    static_cast<std::size_t>(CommandLine.patternCount) == CommandLine.PatternTable.size(),
                "a pattern count that is not the table's size");
    fuzz::check(CommandLine.patternCount > 0 || CommandLine.commandLetter == 'D', "no pattern for a command that needs one");
    for (int i = 0; i < CommandLine.patternCount; ++i) {
        const PatternEntry& entry = CommandLine.PatternTable[i];
        fuzz::check(std::strlen(entry.pattern) == 11, "a pattern that is not 11 characters");
        fuzz::check(endsInSeparatorOrEmpty(entry.directory), "a pattern's directory that does not end in a separator");
        fuzz::check(entry.directory.size() <= longestName, "a pattern's directory too long");
    }
    fuzz::check(!CommandLine.archiveName.empty() && CommandLine.archiveName.size() <= longestName,
                "an archive name empty or too long");
    fuzz::check(SwitchFlags.WorkDirectory.size() <= longestName, "a work directory too long");
    fuzz::check(endsInSeparatorOrEmpty(SwitchFlags.WorkDirectory), "a work directory without its separator");
    if (CommandLine.homeDirectory) fuzz::check(endsInSeparatorOrEmpty(*CommandLine.homeDirectory), "a home directory without its separator");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    startRun();
    std::vector<std::string> pieces = piecesOf(data, size);
    if (pieces.front().empty())
        ::unsetenv("ZORVA");
    else
        ::setenv("ZORVA", pieces.front().c_str(), 1);

    std::vector<char*> argv{const_cast<char*>("zrv")};
    for (std::size_t i = 1; i < pieces.size(); ++i) argv.push_back(pieces[i].data());
    const auto converted = platform::commandLineWords(static_cast<int>(argv.size()), argv.data());
    fuzz::check(converted.size() == argv.size() - 1, "a word lost in the conversion");
    std::vector<std::string> words;
    for (const auto& word : converted) {
        if (!word) return 0;  // no CP866 form: main stops there with its message
        words.push_back(*word);
    }
    if (words.empty()) return 0;  // main shows the usage screen

    const std::optional<int> exitCode = fuzz::runToExit([&] {
        takeCommandWord(words);
        parseEnvironmentSwitches();
        takeArguments(words);
        finishCommandLine();
    });
    if (exitCode) {
        fuzz::check(*exitCode >= 0 && *exitCode <= 2, "an exit code other than 0, 1 or 2");
        return 0;
    }
    checkCommandLine();
    // Each word alone, as a switch word: it sets flags or ends in a fatal error or the usage.
    for (const std::string& word : words) {
        fuzz::runToExit([&] { parseSwitchWord(word); });
        fuzz::check(SwitchFlags.flagR <= 2 && SwitchFlags.flagV <= 2 && SwitchFlags.flagW <= 2, "a flag beyond 2");
    }
    return 0;
}
