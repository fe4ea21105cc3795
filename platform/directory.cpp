#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "platform/calls.h"
#include "platform/codepage.h"
#include "platform/path.h"

namespace platform {
namespace {

std::string dosUpper(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (isLeadByteOfName(b))
            ++i;
        else if (b >= 'a' && b <= 'z')
            out[i] = static_cast<char>(b - 32);
    }
    return out;
}

// A "\" or ":" that DOS would read as a separator or a drive (not the second byte of a
// two-byte character): such a name is no name of one entry.
bool holdsSeparator(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (isLeadByteOfName(b))
            ++i;
        else if (b == '\\' || b == ':')
            return true;
    }
    return false;
}

}  // namespace

Status listDirectory(std::string_view dosDirectory, DirListing& listing) {
    listing = {};
    if (enterCall() != Fault::none) return Status::failed;
    std::string host = hostPath(dosDirectory);
    if (host.empty()) host = ".";
    if (host.back() != '/') host += '/';
    DIR* dir = ::opendir(host.c_str());
    if (!dir) return Status::notFound;
    std::vector<std::string> hostNames;
    while (const dirent* entry = ::readdir(dir)) hostNames.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(hostNames.begin(), hostNames.end());

    std::unordered_set<std::string> seenDosNames;
    for (const std::string& hostName : hostNames) {
        struct stat info {};
        if (::stat((host + hostName).c_str(), &info) != 0) continue;
        const bool isDirectory = S_ISDIR(info.st_mode);
        if (!isDirectory && !S_ISREG(info.st_mode)) continue;  // DOS knows no FIFOs, devices or sockets
        DirEntry entry;
        if (isDirectory) {
            entry.attributes = attrDirectory;
        } else {
            entry.attributes = attrArchive;
            if ((info.st_mode & S_IWUSR) == 0) entry.attributes |= attrReadOnly;
        }
        // A name that begins with "." is hidden on the host, a directory too; "." and ".."
        // are the DOS search's own entries.
        if (hostName[0] == '.' && hostName != "." && hostName != "..") entry.attributes |= attrHidden;
        const auto dosName = fromHostText(hostName);
        std::optional<LeftOutReason> leftOut;
        if (!dosName)
            leftOut = LeftOutReason::noCp866Form;
        else if (holdsSeparator(*dosName))
            leftOut = LeftOutReason::separatorInName;
        else if (!seenDosNames.insert(dosUpper(*dosName)).second)
            leftOut = LeftOutReason::sameDosName;
        if (leftOut) {
            listing.leftOut.push_back({hostName, entry.attributes, *leftOut});
            continue;
        }
        entry.name = *dosName;
        entry.stamp = dosStampOf(info.st_mtime);
        entry.size = static_cast<uint64_t>(info.st_size);
        entry.device = info.st_dev;
        entry.inode = info.st_ino;
        listing.entries.push_back(std::move(entry));
    }
    return Status::ok;
}

Status directoryIdentity(std::string_view dosDirectory, uint64_t& device, uint64_t& inode) {
    if (enterCall() != Fault::none) return Status::failed;
    std::string host = hostPath(dosDirectory);
    if (host.empty()) host = ".";
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0) return Status::notFound;
    device = info.st_dev;
    inode = info.st_ino;
    return Status::ok;
}

}  // namespace platform
