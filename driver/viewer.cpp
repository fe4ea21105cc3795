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

// Names tried after ZORVA.TMP: ZORVA1.TMP and on.
constexpr int spareNames = 999;

// The viewer's file is this run's own: ZORVA.TMP, or where that is taken (a killed run's
// leftover, another user's file in a shared work directory) the first numbered name free.
std::string claimViewerFile() {
    for (int number = 0;; ++number) {
        const std::string name =
            SwitchFlags.WorkDirectory + (number == 0 ? std::string("ZORVA.TMP") : textf("ZORVA%d.TMP", number));
        if (claimFreeOutputFile(name, viewerFile)) return name;
        if (number == spareNames) fatalError(errCannotCreateTemp, name);
    }
}

}  // namespace

void viewArchive() {
    const std::string name = claimViewerFile();
    FileState.writingName = name;

    const int count = extractMembers();
    if (!viewerFile.close()) fatalError(errCannotWrite, name);
    // A viewer that could not be started, or that failed, has not shown the members.
    if (count != 0 && !platform::runCommandLine(platform::toHostText(SwitchFlags.viewerName) + " " +
                                                platform::shellQuote(platform::hostPath(name))))
        CommandLine.exitStatus = 1;
    releaseOutputFile();
}
