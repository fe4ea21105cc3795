/*
 * Gathers what extractMembers produces in one temporary file and hands that file to an external
 * viewer program.
 */
#include "driver/viewer.h"

#include <string>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/records.h"
#include "ops/extract.h"
#include "ops/stream_sinks.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/path.h"

void viewArchive() {
    platform::Stream viewerFile;
    const std::string name = claimFreeOutputFile(SwitchFlags.WorkDirectory, "ZORVA", ".TMP", viewerFile);
    FileState.writingName = name;

    ViewerSink viewed(viewerFile);
    const int count = extractMembers(viewed);
    // Closing comes before the viewer starts, so that it finds the whole output in the file.
    if (!viewerFile.close()) fatalError(errCannotWrite, name);
    // A viewer that could not be started, or that failed, has not shown the members.
    if (count != 0 && !platform::runCommandLine(platform::toHostText(SwitchFlags.viewerName) + " " +
                                                platform::shellQuote(platform::hostPath(name))))
        CommandLine.exitStatus = 1;
    // Reached after a failed viewer too, and when the count was 0 and none was run.
    releaseOutputFile();
}
