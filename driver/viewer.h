// Command p with switch v: the selected members go into "ZORVA.TMP" in the work directory,
// which the viewer program is then run on and which is deleted afterwards.
#pragma once

// Runs the view sequence on CommandLine.archiveName.
void viewArchive();
