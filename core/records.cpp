/*
 * Holds the program's three global records and puts them back to their declared defaults,
 * patternCount to -1.
 */
#include "core/records.h"

CommandLineRecord CommandLine;
SwitchFlagsRecord SwitchFlags;
FileStateRecord FileState;

const std::string& spelledArchiveName() {
    return CommandLine.archiveSpelling.empty() ? CommandLine.archiveName : CommandLine.archiveSpelling;
}

void resetRecords() {
    CommandLine = {};
    SwitchFlags = {};
    FileState = {};
}
