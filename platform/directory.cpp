#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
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
        const auto dosName = fromHostText(hostName);
        if (!dosName) {
            listing.leftOut.push_back(hostName);
            continue;
        }
        const std::string upper = dosUpper(*dosName);
        if (!seenDosNames.insert(upper).second) {
            listing.leftOut.push_back(hostName);
            continue;
        }
        DirEntry entry;
        entry.name = *dosName;
        if (isDirectory) {
            entry.attributes = attrDirectory;
        } else {
            entry.attributes = attrArchive;
            if ((info.st_mode & S_IWUSR) == 0) entry.attributes |= attrReadOnly;
            if (hostName[0] == '.') entry.attributes |= attrHidden;
        }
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
