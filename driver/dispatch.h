// The run of the command over the archives named on the command line.
#pragma once

// Runs the command's operation on CommandLine.archiveName, then one line end on the error stream.
void dispatchCommand();
// Once for an updating command; once per matching archive file for a reading command.
void runArchives();
