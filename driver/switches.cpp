/*
 * Turns switch words into SwitchFlags, reading each word letter by letter from left to right.
 * Environment words and those of other callers pass through the same parser into the same record,
 * so a later word acts on what earlier ones left. A letter that takes text uses up the rest of its
 * word.
 */
#include "driver/switches.h"

#include <string>

#include "core/messages.h"
#include "core/records.h"
#include "driver/usage.h"
#include "platform/console.h"

namespace {

// Returns nullptr for letters that parseSwitchWord handles itself or rejects.
uint8_t* flagOfLetter(char letter) {
    SwitchFlagsRecord& f = SwitchFlags;
    switch (letter) {
        case 'r': return &f.flagR;
        case 'p': return &f.flagP;
        case 'x': return &f.flagX;
        case 'm': return &f.flagM;
        case 'a': return &f.flagA;
        case 'c': return &f.flagC;
        case 'n': return &f.flagN;
        case 't': return &f.flagT;
        case 'v': return &f.flagV;
        case 'w': return &f.flagW;
        default: return nullptr;
    }
}

}  // namespace

void parseSwitchWord(std::string_view word) {
    std::size_t i = 0;
    while (i < word.size()) {
        const char letter = word[i++];
        const std::string_view rest = word.substr(i);
        if (uint8_t* flag = flagOfLetter(letter)) {
            // A sign sets the value whatever it was; a bare letter toggles it. Signs are tested
            // before text, so "v2a" sets flagV to 2 and then toggles flagA.
            if (!rest.empty() && (rest[0] == '+' || rest[0] == '-' || rest[0] == '2')) {
                *flag = rest[0] == '+' ? 1 : rest[0] == '-' ? 0 : 2;
                ++i;
            } else if (letter == 'v' && !rest.empty()) {
                SwitchFlags.viewerName = std::string(rest);
                // A 2 from an earlier switch survives the name.
                if (SwitchFlags.flagV == 0) SwitchFlags.flagV = 1;
                return;
            } else if (letter == 'w' && !rest.empty()) {
                SwitchFlags.WorkDirectory = std::string(rest);
                SwitchFlags.flagW = 1;
                return;
            } else {
                *flag = *flag == 0 ? 1 : 0;
            }
            // With both flags 0, "rx" sets flagX here, and the x then toggles it back to 0.
            if (letter == 'r' && SwitchFlags.flagR != 0) SwitchFlags.flagX = 1;
        } else if (letter == 'k') {
            SwitchFlags.sfxKeyword = std::string(rest);
            return;
        } else if (letter == '?') {
            showUsage();
        } else {
            fatalError(errBadSwitch);
        }
    }
}

void parseEnvironmentSwitches() {
    // TMP goes first so that a w switch in ZORVA can replace its directory.
    if (const auto tmp = platform::environmentValue("TMP")) {
        SwitchFlags.WorkDirectory = *tmp;
        SwitchFlags.flagW = 1;
    }
    const auto zorva = platform::environmentValue("ZORVA");
    if (!zorva) return;
    const std::string& value = *zorva;
    auto isSeparator = [](char c) { return c == ' ' || c == '\b'; };
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && isSeparator(value[i])) ++i;
        std::size_t end = i;
        while (end < value.size() && !isSeparator(value[end])) ++end;
        if (end > i) {
            std::string_view word(value.data() + i, end - i);
            // A lone switch character leaves an empty word, which changes nothing.
            if (word[0] == CommandLine.switchChar || word[0] == '-') word.remove_prefix(1);
            parseSwitchWord(word);
        }
        i = end;
    }
}
