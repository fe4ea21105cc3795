/*
 * Extracts members by running the program's own extract command. The arguments are checked first,
 * then the global command line and switches are filled in and the command runs under a reporter
 * that passes outcomes on. The records are set inside the function given to runProgramCode,
 * because that call resets them before running it and holds the process-wide lock meanwhile.
 * Failures throw, while skipped or damaged members show only in the return value.
 */
#include "api/extraction.h"

#include <algorithm>
#include <string>

#include "api/api_error.h"
#include "api/library_reporter.h"
#include "api/program_run.h"
#include "core/pattern_table.h"
#include "core/records.h"
#include "ops/extract.h"
#include "ops/file_sink.h"

namespace {

// Each name is a member's, whole: one that no member has, or that could match others as a
// wildcard, fails the call before anything is written.
void checkNames(const ArchiveReader& archive, const char* const* names, std::size_t nameCount) {
    const auto& members = archive.members();
    for (std::size_t i = 0; i < nameCount; ++i) {
        if (!names[i]) failWith(ZRV_ERR_ARGUMENT, "");
        const std::string name = names[i];
        if (name.find_first_of("*?") != std::string::npos) failWith(ZRV_ERR_ARGUMENT, name);
        // The comparison is exact, case included, and against the UTF-8 name with "/", so
        // "doc/a.txt" does not find "DOC/A.TXT".
        if (std::none_of(members.begin(), members.end(), [&](const MemberEntry& m) { return m.name == name; }))
            failWith(ZRV_ERR_NO_MEMBER, name);
    }
}

// The command line of zrv e -x -m -n (with -c to overwrite always, -p for names given) ARCHIVE
// DIRECTORY\ NAMES.
void setUpCommandLine(const ArchiveReader& archive, const char* directory, const char* const* names,
                      std::size_t nameCount, int overwrite) {
    CommandLine.commandLetter = 'E';
    const DosPath archivePath = dosPathOf(archive.path());
    CommandLine.archiveName = archivePath.upper;
    CommandLine.archiveSpelling = archivePath.typed;
    DosPath home = dosPathOf(directory);
    // The directory must end in a separator: "out" becomes "OUT\" and "out\", while "/" is already
    // "\" and stays. Calling back() is defined because dosPathOf throws rather than give an empty
    // path.
    if (home.upper.back() != '\\') {
        home.upper += '\\';
        home.typed += '\\';
    }
    CommandLine.homeDirectory = home.upper;
    CommandLine.homeSpelling = home.typed;
    CommandLine.patternCount = 0;
    if (nameCount == 0) addPattern("*.*");
    for (std::size_t i = 0; i < nameCount; ++i) addPattern(dosPathOf(names[i]).upper);
    SwitchFlags.flagX = 1;
    SwitchFlags.flagP = nameCount > 0;
    SwitchFlags.flagM = 1;
    SwitchFlags.flagN = 1;
    SwitchFlags.flagC = overwrite == ZRV_OVERWRITE_ALWAYS;
}

}  // namespace

int extractInto(const ArchiveReader& archive, const char* directory, const char* const* names, std::size_t nameCount,
                const zrv_extract_options& options) {
    // The command opens the archive by its name, so a reader without a path, as one opened by
    // descriptor has, cannot be used here.
    if (!directory || !*directory || archive.path().empty() || (nameCount > 0 && !names))
        failWith(ZRV_ERR_ARGUMENT, "");
    if (options.overwrite < ZRV_OVERWRITE_NEVER || options.overwrite > ZRV_OVERWRITE_ALWAYS)
        failWith(ZRV_ERR_ARGUMENT, "overwrite");
    checkNames(archive, names, nameCount);
    LibraryReporter reporter(options.on_member, options.context, options.overwrite == ZRV_OVERWRITE_NEVER);
    runProgramCode(reporter, options.threads, [&] {
        setUpCommandLine(archive, directory, names, nameCount, options.overwrite);
        FileSink files;
        extractMembers(files);
    });
    return reporter.anyMissed() ? 1 : 0;
}
