// Commands l and v: the table of an archive's selected members and the totals line, or for
// programs (--names, --json) their full names or their header fields.
#pragma once

// Lists CommandLine.archiveName on standard output in CommandLine.listingForm; in the table,
// full names on lines of their own with switch x (command v turns it on).
void listArchive();
