#include "core/records.h"

CommandLineRecord CommandLine;
SwitchFlagsRecord SwitchFlags;
FileStateRecord FileState;

void resetRecords() {
    CommandLine = {};
    SwitchFlags = {};
    FileState = {};
}
