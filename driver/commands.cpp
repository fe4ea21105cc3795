#include "driver/commands.h"

#include <algorithm>

#include "core/file_state.h"
#include "core/messages.h"
#include "driver/viewer.h"
#include "ops/delete.h"
#include "ops/extract.h"
#include "ops/file_sink.h"
#include "ops/list.h"
#include "ops/stream_sinks.h"
#include "ops/update.h"
#include "platform/stream.h"
#include "sfx/builder.h"

namespace {

// Commands e and x: the members to their files.
void extractFiles() {
    FileSink files;
    extractMembers(files);
}

void testMembers() {
    NullSink nothing;
    extractMembers(nothing);
}

// Command p: to standard output, or with switch v through the viewer program; with --raw
// to standard output whatever switch v says.
void printMembers() {
    if (CommandLine.rawData) SwitchFlags.flagV = 0;
    if (SwitchFlags.flagV) {
        viewArchive();
    } else {
        platform::Stream& output = platform::Stream::standardOutput();
        trackMemberStream(&output);
        FileState.writingName = standardOutputName;
        StreamSink printed(output, !CommandLine.rawData);
        extractMembers(printed);
    }
}

constexpr SwitchAdjustment none{};
constexpr SwitchAdjustment skipTimeStampCheck{&SwitchFlagsRecord::flagC, 1};
constexpr SwitchAdjustment fullNames{&SwitchFlagsRecord::flagX, 1};
constexpr SwitchAdjustment noViewer{&SwitchFlagsRecord::flagV, 0};

// Columns: the fields of CommandEntry in order. The usage screen shows two entries to a line.
constexpr CommandEntry table[] = {
    // letter updating "*.*"  unmatched  switch set first    operation          usage text
    {'A',    true,    true,  false,     skipTimeStampCheck, updateArchive,     textUsageAdd},
    {'U',    true,    true,  false,     none,               updateArchive,     textUsageUpdate},
    {'F',    true,    true,  false,     none,               freshenArchive,    textUsageFreshen},
    {'M',    true,    true,  false,     none,               updateArchive,     textUsageMove},
    {'D',    true,    false, false,     none,               deleteMembers,     textUsageDelete},
    {'E',    false,   true,  true,      noViewer,           extractFiles,      textUsageExtract},
    {'X',    false,   true,  true,      noViewer,           extractFiles,      textUsageExtract},
    {'P',    false,   true,  true,      none,               printMembers,      textUsagePrint},
    {'L',    false,   true,  false,     none,               listArchive,       textUsageList},
    {'V',    false,   true,  false,     fullNames,          listArchive,       textUsageList},
    {'S',    false,   true,  true,      none,               makeSelfExtractor, textUsageSelfExtractor},
    {'T',    false,   true,  true,      noViewer,           testMembers,       textUsageTest},
};

// findCommand takes the first entry of a letter: a second one would never run.
constexpr bool lettersDistinct() {
    for (std::size_t i = 0; i < std::size(table); ++i)
        for (std::size_t j = i + 1; j < std::size(table); ++j)
            if (table[i].letter == table[j].letter) return false;
    return true;
}
static_assert(lettersDistinct(), "a command letter in two entries");

}  // namespace

std::span<const CommandEntry> commandTable() { return table; }

const CommandEntry* findCommand(char letter) {
    const auto found = std::ranges::find(table, letter, &CommandEntry::letter);
    return found == std::end(table) ? nullptr : found;
}
