#include "driver/dispatch.h"

#include <string>

#include "core/messages.h"
#include "core/names.h"
#include "driver/viewer.h"
#include "ops/delete.h"
#include "ops/extract.h"
#include "ops/list.h"
#include "ops/update.h"
#include "platform/file.h"
#include "sfx/builder.h"

namespace {

bool hasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

}  // namespace

void dispatchCommand() {
    switch (CommandLine.commandLetter) {
        case 'A':
            SwitchFlags.flagC = 1;
            updateArchive();
            break;
        case 'U':
        case 'M': updateArchive(); break;
        case 'F': freshenArchive(); break;
        case 'D': deleteMembers(); break;
        case 'X':
            CommandLine.commandLetter = 'E';
            [[fallthrough]];
        case 'E':
            SwitchFlags.flagV = 0;
            extractMembers();
            break;
        case 'T':
            CommandLine.testOnly = 1;
            SwitchFlags.flagV = 0;
            extractMembers();
            break;
        case 'P':
            if (SwitchFlags.flagV) {
                viewArchive();
            } else {
                FileState.memberStream = &platform::Stream::standardOutput();
                extractMembers();
            }
            break;
        case 'V':
            SwitchFlags.flagX = 1;
            listArchive();
            break;
        case 'L': listArchive(); break;
        case 'S': makeSelfExtractor(); break;
    }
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
    if (CommandLine.commandLetter != 'L' && CommandLine.commandLetter != 'V') reportUnmatched();
}
