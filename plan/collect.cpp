#include "plan/collect.h"

#include <algorithm>
#include <new>
#include <optional>
#include <set>

#include "core/messages.h"
#include "core/name_pattern.h"
#include "core/names.h"
#include "core/records.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/path.h"

bool isTemporaryOfUpdate(std::string_view name) { return name.ends_with(".)1(") || name.ends_with(".)2("); }

namespace {

// The longest search path, in place of DOS's 80 characters: the host's PATH_MAX less the
// terminator. A descent or a starting path beyond it is FatalError 10.
constexpr std::size_t longestSearchPath = 4095;

// A directory or file by device and inode.
struct DirectoryId {
    uint64_t device, inode;
    bool operator==(const DirectoryId&) const = default;
};

std::optional<DirectoryId> archiveOfUpdate() {
    uint64_t device = 0, inode = 0;
    if (FileState.archiveStream && FileState.archiveStream->isOpen() &&
        platform::fileIdentity(FileState.archiveStream->handle(), device, inode) == platform::Status::ok)
        return DirectoryId{device, inode};
    return std::nullopt;
}

// Cuts the path after its directory part, looking for the separator only from `from` on.
void cutToDirectoryFrom(std::string& path, std::size_t from) {
    path.resize(from + namePartStart(std::string_view(path).substr(from)));
}

void checkSearchPath(const std::string& path) {
    if (path.size() > longestSearchPath) fatalError(errLongName, path);
}

}  // namespace

int compareCollected(std::string_view bareA, std::string_view bareB, std::string_view storedA,
                     std::string_view storedB) {
    if (const int c = compareNames(bareA, bareB); c != 0) return c;
    if (storedA.size() != storedB.size()) return storedA.size() < storedB.size() ? -1 : 1;
    return compareNames(storedA, storedB);
}

namespace {

struct CollectedBefore {
    bool operator()(const CollectedFile& a, const CollectedFile& b) const {
        return compareCollected(a.bareName(), b.bareName(), a.storedName(), b.storedName()) < 0;
    }
};

// One collection by the command line's patterns, and what its searches share.
class Collector {
public:
    Collector();
    CollectionRecord collect();

private:
    DirectorySearch newSearch() { return keptListings_ ? DirectorySearch(*keptListings_) : DirectorySearch(); }
    bool isArchiveOfUpdate(const FoundEntry& entry) const {
        return archiveId_ && entry.device == archiveId_->device && entry.inode == archiveId_->inode &&
               !isTemporaryOfUpdate(entry.name);
    }
    // The searches; path is the search path (changed on the way), storedStart where stored
    // names begin in it, pattern the entry whose name part the files found are matched with,
    // or nullptr. Each returns the number of files found.
    uint32_t searchFlat(std::string& path, std::size_t storedStart);
    uint32_t searchTree(std::string& path, std::size_t storedStart, const PatternEntry* pattern);
    // Adds one found file under directoryPath, with its time stamp and size, unless it is a
    // temporary file of an update or is already in the list; two different files for one
    // stored name are a fatal error. A stored name with its directories leaves out its path up
    // to the last ".." component, with a notice.
    void insertCollected(const std::string& directoryPath, std::size_t storedStart, const FoundEntry& found);

    const uint16_t attributeMask_;
    // The old archive of an update: it keeps its own name while the update runs, and is never
    // found as a file to add. (Its backup, a second link to it, is one of the update's own
    // files, found like them and never added.)
    const std::optional<DirectoryId> archiveId_;
    // The listings of a collection by several patterns, each directory listed once for them all.
    std::optional<KeptListings> keptListings_;
    // The directories on the path of the search in hand, so that a descent never enters one
    // of them again (a symbolic link back up the tree).
    std::vector<DirectoryId> openDirectories_;
    // The files found so far, in order: a tree, since the order is by bare name first and each
    // new file may go anywhere among thousands. The record takes them at the end.
    std::set<CollectedFile, CollectedBefore> collecting_;
};

uint16_t attributeMaskOfSwitches() {
    using namespace platform;
    uint16_t mask = SwitchFlags.flagA ? (attrReadOnly | attrHidden | attrSystem) : 0;
    if (SwitchFlags.flagR) mask |= attrDirectory;
    return mask;
}

Collector::Collector() : attributeMask_(attributeMaskOfSwitches()), archiveId_(archiveOfUpdate()) {
    // One pattern lists each directory once anyway; more share the listings.
    if (CommandLine.patternCount > 1) keptListings_.emplace();
}

// Where a stored name with its directories begins: past its path up to the last ".."
// component, if any, so that no member leads out of the directory it is extracted into.
std::size_t storedNameStart(std::string_view path, std::size_t storedStart) {
    std::size_t start = storedStart;
    for (std::size_t at = storedStart; at < path.size();) {
        const std::size_t end = findChar(path, '\\', at);
        if (end == noPosition) break;
        if (path.substr(at, end - at) == "..") start = end + 1;
        at = end + 1;
    }
    if (start != storedStart) reportPrefixRemoved(platform::hostPath(path.substr(storedStart, start - storedStart)));
    return start;
}

void Collector::insertCollected(const std::string& directoryPath, std::size_t storedStart, const FoundEntry& found) {
    if (isTemporaryOfUpdate(found.name)) return;
    CollectedFile file;
    file.path = directoryPath + found.name;
    file.stamp = found.stamp;
    file.size = found.size;
    file.nameOffset = directoryPath.size();
    file.storedOffset = SwitchFlags.flagX ? storedNameStart(file.path, storedStart) : file.nameOffset;

    // The first record that does not sort before the new one.
    const auto at = collecting_.lower_bound(file);
    if (at != collecting_.end() &&
        compareCollected(at->bareName(), file.bareName(), at->storedName(), file.storedName()) == 0) {
        if (compareNames(at->fullPath(), file.fullPath()) != 0) fatalError(errSameNameOtherPath, file.storedName());
        return;  // the same file, found through another pattern
    }
    const bool first = collecting_.empty();
    try {
        collecting_.insert(at, std::move(file));
    } catch (const std::bad_alloc&) {
        fatalError(first ? errOutOfMemory : errTooManyFiles);
    }
}

uint32_t Collector::searchFlat(std::string& path, std::size_t storedStart) {
    checkSearchPath(path);
    DirectorySearch search = newSearch();
    uint32_t count = 0;
    const bool found = search.findFirst(path, attributeMask_, DirectorySearch::Purpose::collect);
    cutToDirectory(path);
    for (bool more = found; more; more = search.findNext()) {
        if (isArchiveOfUpdate(search.entry())) continue;
        ++count;
        insertCollected(path, storedStart, search.entry());
    }
    return count;
}

uint32_t Collector::searchTree(std::string& path, std::size_t storedStart, const PatternEntry* pattern) {
    const std::string_view below = std::string_view(path).substr(storedStart);
    if (SwitchFlags.flagR == 1 || (!below.empty() && findLastChar(below, '\\') == below.size() - 1)) path += "*.*";
    checkSearchPath(path);
    DirectorySearch search = newSearch();
    uint32_t count = 0;
    const PatternEntry* filePattern = SwitchFlags.flagR == 1 ? pattern : nullptr;
    const bool found = search.findFirst(path, attributeMask_, DirectorySearch::Purpose::collect, filePattern);
    cutToDirectoryFrom(path, storedStart);
    const std::size_t here = path.size();
    for (bool more = found; more; more = search.findNext()) {
        const FoundEntry& entry = search.entry();
        if (isArchiveOfUpdate(entry)) continue;
        if (entry.attributes & platform::attrDirectory) {
            // A host directory whose name begins with "." comes only with switch a (it is
            // hidden); "." and ".." are this directory and its parent.
            if (entry.name == "." || entry.name == "..") continue;
            const DirectoryId id{entry.device, entry.inode};
            if (std::find(openDirectories_.begin(), openDirectories_.end(), id) != openDirectories_.end()) continue;
            path += entry.name;
            path += '\\';
            if (path.size() > longestSearchPath) fatalError(errLongName, path);
            openDirectories_.push_back(id);
            count += searchTree(path, storedStart, pattern);
            openDirectories_.pop_back();
            path.resize(here);
        } else if (SwitchFlags.flagR == 2) {
            ++count;
            insertCollected(path, storedStart, entry);
        } else {
            if (pattern && matchesName(pattern->pattern, pattern->whole, ComparedName(entry.name))) {
                ++count;
                insertCollected(path, storedStart, entry);
            }
        }
    }
    return count;
}

CollectionRecord Collector::collect() {
    CollectionRecord record;
    const std::string home = CommandLine.homeDirectory.value_or("");
    for (int i = 0; i < CommandLine.patternCount; ++i) {
        PatternEntry& entry = CommandLine.PatternTable[i];
        const std::string& directory = entry.directory;
        std::string path;
        std::size_t storedStart = 0;
        if (platform::drivePrefixLength(directory) > 0) {
            path = directory;
            storedStart = 2;
        } else {
            path = home + directory;
            storedStart = home.size();
        }
        uint32_t count = 0;
        openDirectories_.clear();
        if (SwitchFlags.flagR) {
            // The starting directory counts as on the path: a link below it back to it is
            // not followed.
            uint64_t device = 0, inode = 0;
            std::string start = path;
            cutToDirectoryFrom(start, storedStart);
            const platform::Status known = platform::directoryIdentity(start, device, inode);
            // One that cannot be looked at for its permissions is reported by the search.
            if (known == platform::Status::ok)
                openDirectories_.push_back({device, inode});
            else if (known != platform::Status::notFound && known != platform::Status::accessDenied)
                failedLookUp(known, start.empty() ? "." : start);
        }
        if (SwitchFlags.flagR == 1) {
            count = searchTree(path, storedStart, &entry);
        } else if (SwitchFlags.flagR >= 2) {
            path += patternText(entry.pattern, entry.whole);
            count = searchTree(path, storedStart, nullptr);
        } else {
            path += patternText(entry.pattern, entry.whole);
            count = searchFlat(path, storedStart);
        }
        // The count is 16-bit; a pattern that found 65536 files or more must not read as none.
        entry.matchCount = static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF));
        record.collectedTotal += count;
    }
    keptListings_.reset();
    std::vector<CollectedFile>& files = record.files;
    try {
        files.reserve(collecting_.size());
    } catch (const std::bad_alloc&) {
        fatalError(errTooManyFiles);
    }
    while (!collecting_.empty()) files.push_back(std::move(collecting_.extract(collecting_.begin()).value()));
    return record;
}

}  // namespace

CollectionRecord collectFiles() { return Collector().collect(); }
