// Commands l and v: the table of an archive's selected members and the totals line.
#pragma once

// Lists CommandLine.archiveName on standard output; full names on lines of their own with
// switch x (command v turns it on).
void listArchive();
