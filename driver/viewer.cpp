/*
 * Extracts the selected members into a work file and runs the viewer on it. The file is closed
 * before the viewer starts, so that its data is written out, and released only after the viewer
 * call returns.
 */
#include "driver/viewer.h"

#include <string>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/records.h"
#include "ops/extract.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

platform::Stream viewerFile;

}  // namespace

void viewArchive() {
    const std::string name = SwitchFlags.WorkDirectory + "ZORVA.TMP";
    FileState.writingName = name;
    claimOutputFile(name, viewerFile);

    const int count = extractMembers();
    if (!viewerFile.close()) fatalError(errCannotWrite, name);
    // With no member extracted the viewer is not started.
    if (count != 0)
        platform::runCommandLine(platform::toHostText(SwitchFlags.viewerName) + " " +
                                 platform::shellQuote(platform::hostPath(name)));
    releaseOutputFile();
}
