#include "driver/dispatch.h"

#include <cassert>
#include <string>

#include "core/messages.h"
#include "core/names.h"
#include "driver/commands.h"
#include "ahead/command_coder.h"
#include "platform/file.h"

namespace {

bool hasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The command word was taken from the table, so its letter is there.
const CommandEntry& currentCommand() {
    const CommandEntry* command = findCommand(CommandLine.commandLetter);
    assert(command);
    return *command;
}

}  // namespace

void dispatchCommand() {
    const CommandCoder coder;
    const CommandEntry& command = currentCommand();
    command.adjustment.apply();
    command.operation();
    printError("\n");
}

void runArchives() {
    std::string& name = CommandLine.archiveName;
    if (CommandLine.updatingCommand) {
        if (hasWildcard(name)) fatalError(errArchiveNotFound, name);
        dispatchCommand();
        return;
    }
    if (!hasWildcard(name)) {
        // A name without wildcards is that one file, even where the host's long names would
        // share their 8.3 form with others.
        const uint16_t attributes = getAttributes(name);
        if (attributes & (platform::attrMissing | platform::attrDirectory)) fatalError(errArchiveNotFound, name);
        dispatchCommand();
    } else {
        DirectorySearch search;
        if (!search.findFirst(name, platform::attrReadOnly | platform::attrHidden | platform::attrSystem)) fatalError(errArchiveNotFound, name);
        const std::string pattern = name;
        do {
            name = pattern;
            cutToDirectory(name);
            name += search.entry().name;
            dispatchCommand();
        } while (search.findNext());
    }
    if (currentCommand().reportsUnmatched) reportUnmatched();
}
