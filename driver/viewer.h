// Command p with switch v: the selected members go into "ZORVA.TMP" in the work directory (a
// numbered name where that is taken), which the viewer program is then run on and which is
// deleted afterwards. A viewer that fails makes the exit code 1.
#pragma once

// Runs the view sequence on CommandLine.archiveName.
void viewArchive();
