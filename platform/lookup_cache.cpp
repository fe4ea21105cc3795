#include "platform/lookup_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "platform/beneath.h"
#include "platform/calls.h"
#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/directory_handles.h"
#include "platform/file_internal.h"
#include "platform/path.h"

namespace platform {
namespace {

// Which directory a listing is of, whatever path led to it.
struct DirectoryId {
    dev_t device;
    ino_t inode;
    bool operator==(const DirectoryId&) const = default;
};

struct DirectoryIdHash {
    std::size_t operator()(const DirectoryId& id) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(id.inode) * 0x9E3779B97F4A7C15u ^ id.device);
    }
};

// Host names by their upper-cased CP866 form, each list in byte order; names without a CP866
// form are in none, since no DOS name can reach them.
using Listing = std::unordered_map<std::string, std::vector<std::string>>;

// The main thread's alone: helpers go by host paths and handles (platform/helper_files.h), and
// every entry below checks that no helper comes here.
bool keeping = false;
std::unordered_map<DirectoryId, Listing, DirectoryIdHash> listings;
std::unordered_map<std::string, DirectoryId> directoryIds;     // by host directory path
std::unordered_map<std::string, std::string> hostDirectories;  // by DOS directory part
std::unordered_set<std::string> componentsUsed;               // what hostDirectories rest on
// The last whole path resolved, as a file's look-up and its open a moment later resolve the
// same path: any change the program makes forgets it.
std::string lastDosPath;
std::string lastHostPath;
bool lastPathKnown = false;

void forgetAll() {
    forgetDirectoryHandles();
    listings.clear();
    directoryIds.clear();
    hostDirectories.clear();
    componentsUsed.clear();
    lastPathKnown = false;
}

// The directory a host directory path leads to; null when there is none, or when it cannot
// be looked at (status tells which).
const DirectoryId* idOf(const std::string& hostDirectory, Status& status) {
    status = Status::ok;
    if (const auto known = directoryIds.find(hostDirectory); known != directoryIds.end()) return &known->second;
    struct stat info {};
    if (statDirectory(hostDirectory, info) != 0) status = lookupStatus(errno);
    else if (!S_ISDIR(info.st_mode)) status = Status::notFound;
    if (status != Status::ok) return nullptr;
    return &directoryIds.emplace(hostDirectory, DirectoryId{info.st_dev, info.st_ino}).first->second;
}

Status readListing(const std::string& hostDirectory, Listing& listing) {
    std::vector<std::string> hostNames;
    if (const Status read = readHostNames(hostDirectory, hostNames); read != Status::ok) return read;
    listing.clear();
    // In byte order already, so each DOS name's spellings come in byte order too.
    for (std::string& hostName : hostNames)
        if (const auto dosName = fromHostText(hostName)) listing[upperDosName(*dosName)].push_back(std::move(hostName));
    return Status::ok;
}

// The kept listing of a host directory, read now when there is none yet; null when it cannot
// be had (status tells why).
const Listing* listingOf(const std::string& hostDirectory, Status& status) {
    if (!keeping) forgetAll();
    const DirectoryId* id = idOf(hostDirectory, status);
    if (!id) return nullptr;
    const auto [at, isNew] = listings.try_emplace(*id);
    if (isNew && (status = readListing(hostDirectory, at->second)) != Status::ok) {
        listings.erase(at);
        return nullptr;
    }
    return &at->second;
}

// A host path split into its directory (up to and including the last "/") and its name.
struct SplitPath {
    std::string directory;
    std::string name;
};

SplitPath splitHostPath(std::string_view hostPath) {
    while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
    const std::size_t slash = hostPath.find_last_of('/');
    if (slash == std::string_view::npos) return {"", std::string(hostPath)};
    return {std::string(hostPath.substr(0, slash + 1)), std::string(hostPath.substr(slash + 1))};
}

// Takes a change to one name in: adds it to, or takes it from, the kept listing of its
// directory (whichever path that listing was read through), and forgets the directory
// spellings when they could rest on that name.
void noteChange(std::string_view hostPath, bool added) {
    assert(!onHelperThread());
    if (!keeping) return;
    lastPathKnown = false;
    forgetDirectoryHandles();
    const SplitPath path = splitHostPath(hostPath);
    if (path.name.empty() || path.name == "." || path.name == "..") return;
    const auto dosName = fromHostText(path.name);
    if (!dosName) return;
    const std::string upper = upperDosName(*dosName);
    if (componentsUsed.count(upper) != 0) {
        hostDirectories.clear();
        componentsUsed.clear();
    }
    if (listings.empty()) return;
    Status ignored;
    const DirectoryId* id = idOf(path.directory, ignored);
    const auto listing = id ? listings.find(*id) : listings.end();
    if (listing == listings.end()) return;
    std::vector<std::string>& names = listing->second[upper];
    const auto at = std::lower_bound(names.begin(), names.end(), path.name);
    const bool present = at != names.end() && *at == path.name;
    if (added && !present) names.insert(at, path.name);
    if (!added && present) names.erase(at);
    if (names.empty()) listing->second.erase(upper);
}

}  // namespace

void keepLookups(bool on) {
    assert(!onHelperThread());
    keeping = on;
    forgetAll();
    releaseHeldDirectories();
    forgetCreationMask();
}

bool keepingLookups() {
    assert(!onHelperThread());
    return keeping;
}

bool listingKept(const std::string& hostDirectory) {
    assert(!onHelperThread());
    if (!keeping) return false;
    const auto id = directoryIds.find(hostDirectory);
    return id != directoryIds.end() && listings.count(id->second) != 0;
}

Status findHostNames(const std::string& hostDirectory, std::string_view upperName, std::vector<std::string>& names) {
    assert(!onHelperThread());
    names.clear();
    Status status;
    const Listing* listing = listingOf(hostDirectory, status);
    if (!listing) return status;
    if (const auto found = listing->find(std::string(upperName)); found != listing->end()) names = found->second;
    return Status::ok;
}

std::vector<std::string> hostNamesOf(const std::string& hostDirectory, std::string_view upperName) {
    std::vector<std::string> names;
    findHostNames(hostDirectory, upperName, names);
    return names;
}

const std::string* knownHostDirectory(std::string_view dosDirectory) {
    assert(!onHelperThread());
    if (!keeping) return nullptr;
    const auto known = hostDirectories.find(std::string(dosDirectory));
    return known == hostDirectories.end() ? nullptr : &known->second;
}

void rememberHostDirectory(std::string_view dosDirectory, const std::string& hostDirectory,
                           const std::vector<std::string>& upperComponents) {
    assert(!onHelperThread());
    if (!keeping) return;
    hostDirectories[std::string(dosDirectory)] = hostDirectory;
    componentsUsed.insert(upperComponents.begin(), upperComponents.end());
}

const std::string* knownHostPath(std::string_view dosPath) {
    assert(!onHelperThread());
    return keeping && lastPathKnown && dosPath == lastDosPath ? &lastHostPath : nullptr;
}

void rememberHostPath(std::string_view dosPath, const std::string& hostPath) {
    assert(!onHelperThread());
    if (!keeping) return;
    lastDosPath = dosPath;
    lastHostPath = hostPath;
    lastPathKnown = true;
}

void noteNameAdded(std::string_view hostPath) { noteChange(hostPath, true); }
void noteNameRemoved(std::string_view hostPath) { noteChange(hostPath, false); }

void noteFileMoved(std::string_view fromHostPath, std::string_view toHostPath) {
    noteChange(fromHostPath, false);
    noteChange(toHostPath, true);
}

void noteNameMoved(std::string_view fromHostPath, std::string_view toHostPath) {
    noteFileMoved(fromHostPath, toHostPath);
    // A directory that moved takes the paths through it along: which directory each leads
    // to is found again.
    directoryIds.clear();
}

}  // namespace platform
