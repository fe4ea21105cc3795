// The command table: every command letter with all that the argument loop, the dispatch and the
// usage screen know of it.
#pragma once

#include <cstdint>
#include <span>

#include "core/records.h"
#include "core/texts.h"

// The switch a command sets before its operation runs; it stays so for the later archives of
// a wildcard run. No flag: the command sets none.
struct SwitchAdjustment {
    uint8_t SwitchFlagsRecord::*flag = nullptr;
    uint8_t value = 0;

    void apply() const {
        if (flag) SwitchFlags.*flag = value;
    }
};

struct CommandEntry {
    char letter;  // upper case, as the command word is taken
    // Writes a new archive: runs once, on an archive name without wildcards, and asks the
    // extension question. A reading command runs once per archive file the name matches.
    bool updating;
    // "*.*" stands in when the command line names no file; not for D, which must be told what
    // to delete.
    bool defaultPattern;
    // The patterns that matched nothing are reported after the run over the archives (the
    // rewrite reports them for an updating command; a listing never does).
    bool reportsUnmatched;
    SwitchAdjustment adjustment;
    void (*operation)();  // works on CommandLine.archiveName
    // The command's text on the usage screen; neighbours with the same text share one entry.
    TextId usageText;
};

// Every command, in the order of the usage screen.
std::span<const CommandEntry> commandTable();
// The entry of an upper-case letter; null when the letter is no command.
const CommandEntry* findCommand(char letter);
