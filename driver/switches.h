// Switch words: from TMP, ZORVA and the command line, into SwitchFlags.
#pragma once

#include <string_view>

// Applies every switch of one word given without its leading switch character.
void parseSwitchWord(std::string_view word);
// TMP (the work directory), then ZORVA (default switch words).
void parseEnvironmentSwitches();
