#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_set>

#include "platform/calls.h"
#include "platform/codepage.h"
#include "platform/directory_handles.h"
#include "platform/file_internal.h"
#include "platform/lookup_cache.h"
#include "platform/path.h"

namespace platform {
namespace {

// A name that begins with "." is hidden on the host, a directory too; "." and ".." are the DOS
// search's own entries.
uint16_t hiddenAttribute(const std::string& hostName) {
    return hostName[0] == '.' && hostName != "." && hostName != ".." ? attrHidden : 0;
}

// A "\" or ":" that DOS would read as a separator or a drive (not the second byte of a
// two-byte character): such a name is no name of one entry.
bool holdsSeparator(std::string_view name) {
    for (NameCursor c(name); !c.atEnd(); c.next())
        if (c.single() == '\\' || c.single() == ':') return true;
    return false;
}

// The entry of a host name in a host directory ("" or ending in "/") as DOS sees it, all but
// its name; notFound for what DOS does not know, with the reason in unseen when the name is
// there all the same: a FIFO, device or socket, a link that leads to no file.
Status describeEntry(const std::string& hostDirectory, const std::string& hostName, DirEntry& entry,
                     std::optional<LeftOutReason>& unseen) {
    unseen.reset();
    struct stat info {};
    if (statIn(hostDirectory, hostName, info, true) != 0) {
        const int error = errno;
        // A name gone since the directory was read is no entry at all; a link is one.
        struct stat link {};
        if ((error == ENOENT || error == ELOOP) && statIn(hostDirectory, hostName, link, false) == 0 &&
            S_ISLNK(link.st_mode))
            unseen = LeftOutReason::danglingLink;
        return lookupStatus(error);
    }
    const bool isDirectory = S_ISDIR(info.st_mode);
    if (!isDirectory && !S_ISREG(info.st_mode)) {
        unseen = LeftOutReason::notAFile;
        return Status::notFound;
    }
    if (isDirectory) {
        entry.attributes = attrDirectory;
    } else {
        entry.attributes = attrArchive;
        if (isReadOnlyMode(info.st_mode)) entry.attributes |= attrReadOnly;
    }
    entry.attributes |= hiddenAttribute(hostName);
    entry.stamp = dosStampOf(info.st_mtime);
    entry.size = static_cast<uint64_t>(info.st_size);
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
    return Status::ok;
}

}  // namespace

Status readHostNames(const std::string& hostDirectory, std::vector<std::string>& hostNames) {
    const int descriptor = openDirectory(hostDirectory);
    if (descriptor < 0) return lookupStatus(errno);
    DIR* dir = ::fdopendir(descriptor);
    if (!dir) {
        const int error = errno;
        ::close(descriptor);
        return lookupStatus(error);
    }
    // readdir tells its end from a failure only by errno.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        hostNames.emplace_back(entry->d_name);
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(dir);
    if (failed) return Status::failed;
    std::sort(hostNames.begin(), hostNames.end());
    return Status::ok;
}

Status lookupStatus(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return Status::notFound;
        case EACCES:
        case EPERM: return Status::accessDenied;
        default: return Status::failed;
    }
}

Status listDirectory(std::string_view dosDirectory, DirListing& listing) {
    listing = {};
    if (enterCall() != Fault::none) return Status::failed;
    std::string host = hostPath(dosDirectory);
    if (!host.empty() && host.back() != '/') host += '/';
    std::vector<std::string> hostNames;
    if (const Status read = readHostNames(host, hostNames); read != Status::ok) return read;

    std::unordered_set<std::string> seenDosNames;
    for (const std::string& hostName : hostNames) {
        DirEntry entry;
        std::optional<LeftOutReason> leftOut;
        const Status described = describeEntry(host, hostName, entry, leftOut);
        if (described == Status::accessDenied) {
            // In a directory whose entries cannot be looked at, its "." and ".." are no names
            // of files to tell of.
            if (hostName == "." || hostName == "..") continue;
            leftOut = LeftOutReason::permissionDenied;
        }
        if (leftOut) {
            // Left out as a file: it is no file or directory, or what it is cannot be seen.
            const auto attributes = static_cast<uint16_t>(attrArchive | hiddenAttribute(hostName));
            listing.leftOut.push_back({hostName, attributes, *leftOut});
            continue;
        }
        if (described == Status::notFound) continue;
        const auto dosName = fromHostText(hostName);
        if (described != Status::ok) {
            listing = {};
            listing.failedName = dosName.value_or("");
            return described;
        }
        if (!dosName)
            leftOut = LeftOutReason::noCp866Form;
        else if (holdsSeparator(*dosName))
            leftOut = LeftOutReason::separatorInName;
        else if (!seenDosNames.insert(upperDosName(*dosName)).second)
            leftOut = LeftOutReason::sameDosName;
        if (leftOut) {
            listing.leftOut.push_back({hostName, entry.attributes, *leftOut});
            continue;
        }
        entry.name = *dosName;
        listing.entries.push_back(std::move(entry));
    }
    return Status::ok;
}

Status findEntry(std::string_view dosPath, DirEntry& entry) {
    if (enterCall() != Fault::none) return Status::failed;
    const std::size_t nameStart = lastComponentStart(dosPath);
    const std::string_view name = dosPath.substr(nameStart);
    // A name with a separator or a drive in it is left out of every listing.
    if (name.empty() || holdsSeparator(name)) return Status::notFound;
    const std::string host = hostPath(dosPath.substr(0, nameStart));
    // The spellings of the name in byte order: the listing keeps the first that DOS knows and
    // leaves the later ones out as the same DOS name.
    std::vector<std::string> hostNames;
    if (const Status found = findHostNames(host, upperDosName(name), hostNames); found != Status::ok) return found;
    for (const std::string& hostName : hostNames) {
        std::optional<LeftOutReason> unseen;
        const Status described = describeEntry(host, hostName, entry, unseen);
        if (described == Status::notFound) continue;
        if (described == Status::ok) entry.name = *fromHostText(hostName);
        return described;
    }
    return Status::notFound;
}

Status directoryIdentity(std::string_view dosDirectory, uint64_t& device, uint64_t& inode) {
    if (enterCall() != Fault::none) return Status::failed;
    const std::string host = hostPath(dosDirectory);
    struct stat info {};
    if (::stat(host.empty() ? "." : host.c_str(), &info) != 0) return lookupStatus(errno);
    device = info.st_dev;
    inode = info.st_ino;
    return Status::ok;
}

Status getAttributes(std::string_view dosPath, uint16_t& attributes) {
    attributes = attrMissing;
    if (enterCall() != Fault::none) return Status::failed;
    const std::string host = hostPath(dosPath);
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0) return lookupStatus(errno);
    if (S_ISDIR(info.st_mode)) {
        attributes = attrDirectory;
        return Status::ok;
    }
    if (!S_ISREG(info.st_mode)) return Status::notFound;  // DOS knows no FIFOs, devices or sockets
    attributes = regularFileAttributes(isReadOnlyMode(info.st_mode), host);
    return Status::ok;
}

}  // namespace platform
