/*
 * Gathers additions and removals for an archive and applies them in one run of the program's
 * update. The constructor reads the old members' names and makes a private staging directory;
 * addFile puts a link there and addBytes a file, both noted in added_ under the stored name, while
 * remove takes such entries out or puts old members into dropped_. The archive is not changed
 * before commit, which turns added_ into a sorted collection and runs the update.
 */
#include "api/update_session.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "api/api_error.h"
#include "api/archive_reader.h"
#include "api/library_reporter.h"
#include "api/program_run.h"
#include "core/names.h"
#include "core/records.h"
#include "ops/update.h"
#include "plan/collect.h"
#include "plan/update_plan.h"
#include "platform/codepage.h"
#include "platform/helper_files.h"
#include "platform/path.h"

namespace fs = std::filesystem;

namespace {

// A new directory of this process's own in $TMPDIR (or /tmp).
fs::path makeStagingDirectory() {
    const std::string base = platform::temporaryDirectory();
    std::string made;
    if (platform::makePrivateDirectory(base, "zrv-update-", made) != platform::Status::ok) failWith(ZRV_ERR_FAILED, base);
    return made;
}

// The file's time stamp as the program reads one, through a handle of the file.
platform::DosStamp stampOf(const fs::path& file) {
    platform::Handle handle = platform::noHandle;
    platform::DosStamp stamp;
    if (platform::openFile(platform::HostPath{file.string()}, platform::OpenMode::read, handle) != platform::Status::ok)
        failWith(ZRV_ERR_OPEN, file.string());
    const platform::Status got = platform::getFileStamp(handle, stamp);
    // The handle is closed before the status is judged, so that a failure does not leave it open.
    platform::closeFile(handle);
    if (got != platform::Status::ok) failWith(ZRV_ERR_READ, file.string());
    return stamp;
}

// A new file of the bytes with the time stamp, set as the program sets one.
void writeStagedFile(const fs::path& file, const void* data, std::size_t size, platform::DosStamp stamp) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing writes out what is buffered, so a late write error shows in the stream's state
    // below. The stamp is set afterwards, because a later write would change it.
    stream.close();
    platform::Handle handle = platform::noHandle;
    if (!stream || platform::openFile(platform::HostPath{file.string()}, platform::OpenMode::read, handle) !=
                       platform::Status::ok)
        failWith(ZRV_ERR_WRITE, file.string());
    const platform::Status set = platform::setFileStamp(handle, stamp);
    platform::closeFile(handle);
    if (set != platform::Status::ok) failWith(ZRV_ERR_WRITE, file.string());
}

}  // namespace

UpdateSession::UpdateSession(std::string hostPath, bool replacing) : archivePath_(std::move(hostPath)) {
    platform::Handle handle = platform::noHandle;
    const platform::Status opened = platform::openFile(platform::HostPath{archivePath_}, platform::OpenMode::read, handle);
    if (opened == platform::Status::ok) {
        // The reader takes over the handle and closes it when this block ends, so the session
        // holds the archive open only while it copies the names.
        const ArchiveReader reader(handle, archivePath_, false);
        if (reader.damageCode() != ZRV_OK) failWith(reader.damageCode(), archivePath_, reader.damageOffset());
        for (const MemberEntry& member : reader.members())
            oldMembers_.push_back({member.name, std::string(::storedNameOf(member.header))});
    } else if (opened != platform::Status::notFound) {
        // An archive that is not there is no failure: oldMembers_ stays empty and the session
        // starts from nothing.
        failWith(ZRV_ERR_OPEN, archivePath_);
    }
    if (replacing)
        for (const OldMember& member : oldMembers_) dropped_.insert(member.stored);
    // This comes last because the destructor does not run when a constructor throws, and a
    // directory made earlier would be left behind.
    staging_ = makeStagingDirectory();
}

UpdateSession::~UpdateSession() {
    std::error_code ignored;
    // remove_all deletes symbolic links without following them, so the files linked by addFile
    // stay. The form with an error code keeps the destructor from throwing.
    fs::remove_all(staging_, ignored);
}

// The name as zrv a -x stores a file given so: in DOS form below no drive or root, without
// "." components. ZRV_ERR_ARGUMENT for one with ".." or an empty component, or one that a
// header cannot hold, or with this size.
std::string UpdateSession::storedNameOf(const std::string& name, uint64_t size) const {
    const std::string given = dosPathOf(name).upper;
    std::size_t start = platform::drivePrefixLength(given);
    while (start < given.size() && given[start] == '\\') ++start;
    std::string stored;
    // i runs one past the end so that the last component is closed as if a separator followed.
    // "\DIR\.\A.TXT" gives "DIR\A.TXT", while "DIR\" ends in an empty component and is refused.
    for (std::size_t i = start; i <= given.size(); ++i) {
        if (i < given.size() && given[i] != '\\') continue;
        const std::string_view component = std::string_view(given).substr(start, i - start);
        start = i + 1;
        if (component == ".") continue;
        if (component.empty() || component == "..") failWith(ZRV_ERR_ARGUMENT, name);
        if (!stored.empty()) stored += '\\';
        stored += component;
    }
    // stored is empty here only when every component was ".", since an empty component has already
    // thrown.
    if (stored.empty() || headerCannotHold(stored, size)) failWith(ZRV_ERR_ARGUMENT, name);
    return stored;
}

// The stored name is kept whole below the staging directory, "DIR\A.TXT" as DIR/A.TXT, so commit
// can build the path from the key in added_ alone.
fs::path UpdateSession::stagedPath(const std::string& stored) const {
    std::string host = platform::toHostText(stored);
    std::replace(host.begin(), host.end(), '\\', '/');
    return staging_ / host;
}

// Clears the place of a member staged under that name before, and makes its directories.
fs::path UpdateSession::stage(const std::string& stored) {
    const fs::path place = stagedPath(stored);
    std::error_code failed;
    // Without this, writing over an earlier link would change the file it points to, and
    // create_symlink would fail on the existing name. The result is overwritten by the next call,
    // so having nothing to remove is no failure.
    fs::remove(place, failed);
    fs::create_directories(place.parent_path(), failed);
    if (failed) failWith(ZRV_ERR_ARGUMENT, platform::cp866ToUtf8(stored));
    return place;
}

void UpdateSession::addFile(const std::string& hostPath, const char* name) {
    std::error_code failed;
    // A relative link target would be looked up from the link's own directory, so the path is made
    // absolute first.
    const fs::path source = fs::absolute(hostPath, failed);
    if (failed || !fs::is_regular_file(source, failed)) failWith(ZRV_ERR_OPEN, hostPath);
    // Stamp and size are taken now, but only a link is staged, so the source has to stay in place
    // until commit.
    const Staged staged{stampOf(source), fs::file_size(source), hostPath};
    const std::string stored = storedNameOf(name ? name : hostPath, staged.size);
    fs::create_symlink(source, stage(stored), failed);
    if (failed) failWith(ZRV_ERR_OPEN, hostPath);
    added_[stored] = staged;
}

void UpdateSession::addBytes(const std::string& name, const void* data, std::size_t size, platform::DosStamp stamp) {
    const std::string stored = storedNameOf(name, size);
    writeStagedFile(stage(stored), data, size, stamp);
    // The empty source marks a member given as bytes, and commit then names it by its stored name
    // in an error.
    added_[stored] = {stamp, size, ""};
}

void UpdateSession::remove(const std::string& name) {
    bool found = false;
    std::string stored;
    try {
        stored = storedNameOf(name, 0);
    } catch (const ApiError&) {
        // no name to stage: it can still be an old member's
    }
    // A refused name leaves stored empty, which no key in added_ is, so the lookup finds nothing
    // and only the old members are searched.
    if (const auto staged = added_.find(stored); staged != added_.end()) {
        std::error_code ignored;
        fs::remove(stagedPath(staged->first), ignored);
        added_.erase(staged);
        found = true;
    }
    for (const OldMember& member : oldMembers_) {
        // The staged lookup goes by the upper-case stored name, this one by the exact UTF-8 name.
        // One call may both undo an addition and drop an old member.
        if (member.name != name) continue;
        dropped_.insert(member.stored);
        found = true;
    }
    if (!found) failWith(ZRV_ERR_NO_MEMBER, name);
}

void UpdateSession::commit(unsigned threads) {
    // With nothing to add or drop the update is not run, so a missing archive is not created
    // either.
    if (added_.empty() && dropped_.empty()) return;
    const std::string stagingDos = dosPathOf(staging_.string()).upper + "\\";
    CollectionRecord collection;
    for (const auto& [stored, staged] : added_) {
        CollectedFile file;
        file.path = stagingDos + stored;
        file.storedOffset = stagingDos.size();
        // With "\TMP\Z\" (7 characters) and "DIR\A.TXT" (9), the path has 16 and its last 5 are
        // the bare name, so storedOffset is 7 and nameOffset 11. Without a backslash rfind gives
        // npos, which plus 1 wraps to 0, and both offsets are equal.
        file.nameOffset = file.path.size() - (stored.size() - (stored.rfind('\\') + 1));
        file.stamp = staged.stamp;
        file.size = staged.size;
        collection.files.push_back(std::move(file));
    }
    std::sort(collection.files.begin(), collection.files.end(), [](const CollectedFile& a, const CollectedFile& b) {
        return compareCollected(a.bareName(), b.bareName(), a.storedName(), b.storedName()) < 0;
    });
    collection.collectedTotal = static_cast<uint32_t>(collection.files.size());
    // No callback is given, so outcomes of single members go nowhere and a failed update is told
    // by its exception.
    LibraryReporter reporter(nullptr, nullptr, false);
    try {
        runCommit(reporter, threads, collection);
    } catch (ApiError& failure) {
        // A staged file that failed is named as the caller named it: its file, or its member.
        for (const auto& [stored, staged] : added_)
            if (failure.subject == platform::cp866ToUtf8(stagingDos + stored))
                failure.subject = staged.source.empty() ? platform::cp866ToUtf8(stored) : staged.source;
        // The failure was caught by reference, so this passes on the same object with its changed
        // subject.
        throw;
    }
}

void UpdateSession::runCommit(Reporter& reporter, unsigned threads, CollectionRecord& collection) {
    runProgramCode(reporter, threads, [&] {
        // These are set inside the function because runProgramCode resets the records first, and
        // values set before the call would be lost.
        CommandLine.commandLetter = 'A';
        CommandLine.updatingCommand = true;
        const DosPath archive = dosPathOf(archivePath_);
        CommandLine.archiveName = archive.upper;
        CommandLine.archiveSpelling = archive.typed;
        CommandLine.patternCount = 0;
        SwitchFlags.flagC = 1;
        SwitchFlags.flagM = 1;
        SwitchFlags.flagN = 1;
        SwitchFlags.flagX = 1;
        updateArchiveWith(std::move(collection), dropped_);
    });
}
