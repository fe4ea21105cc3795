#include "driver/viewer.h"

#include <string>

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
    FileState.outputName = name;
    FileState.writingName = name;
    // A file of that name that this run did not make is never emptied or removed: the
    // exclusive create refuses it (FatalError 7) before the clean-up could reach it.
    FileState.memberStream = nullptr;
    openOrDie(name, platform::OpenMode::createExclusive, errCannotCreateTemp, viewerFile);
    FileState.memberStream = &viewerFile;

    const int count = extractMembers();
    if (!viewerFile.close()) fatalError(errCannotWrite, name);
    if (count != 0)
        platform::runCommandLine(platform::toHostText(SwitchFlags.viewerName) + " " +
                                 platform::shellQuote(platform::hostPath(name)));
    platform::deleteFile(name);
    FileState.memberStream = nullptr;
}
