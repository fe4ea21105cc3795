#include "platform/directory_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/lookup_cache.h"

namespace platform {
namespace {

// Enough for the directory in hand and the few above it that a descent comes back to.
constexpr std::size_t keptHandleCount = 8;

struct KeptHandle {
    std::string hostDirectory;
    int descriptor;
};
std::vector<KeptHandle> handles;  // the one used last at the end

const char* openable(const std::string& hostDirectory) { return hostDirectory.empty() ? "." : hostDirectory.c_str(); }

int keptHandle(const std::string& hostDirectory) {
    for (std::size_t i = handles.size(); i-- > 0;) {
        if (handles[i].hostDirectory != hostDirectory) continue;
        const auto at = handles.begin() + static_cast<std::ptrdiff_t>(i);
        std::rotate(at, at + 1, handles.end());
        return handles.back().descriptor;
    }
    return -1;
}

// A handle (O_PATH) of a host directory ending in "/": opened through the handle of the
// directory above it when that is kept, else by its path. -1 when the run keeps nothing or the
// open fails; the caller then uses the path and meets any failure itself.
int handleOf(const std::string& hostDirectory) {
    if (!keepingLookups() || hostDirectory.empty() || hostDirectory.back() != '/') return -1;
    if (const int kept = keptHandle(hostDirectory); kept >= 0) return kept;
    constexpr int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    const std::size_t slash =
        hostDirectory.size() > 1 ? hostDirectory.rfind('/', hostDirectory.size() - 2) : std::string::npos;
    const std::string parent = slash == std::string::npos ? std::string() : hostDirectory.substr(0, slash + 1);
    const std::string name = hostDirectory.substr(parent.size(), hostDirectory.size() - 1 - parent.size());
    const int parentHandle = parent.empty() ? (hostDirectory == "/" ? -1 : AT_FDCWD) : keptHandle(parent);
    const int descriptor = parentHandle != -1 && !name.empty() ? ::openat(parentHandle, name.c_str(), flags)
                                                               : ::open(hostDirectory.c_str(), flags);
    if (descriptor < 0) return -1;
    if (handles.size() == keptHandleCount) {
        ::close(handles.front().descriptor);
        handles.erase(handles.begin());
    }
    handles.push_back({hostDirectory, descriptor});
    return descriptor;
}

}  // namespace

int statIn(const std::string& hostDirectory, const std::string& name, struct stat& info, bool followLink) {
    const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
    if (const int handle = handleOf(hostDirectory); handle >= 0) return ::fstatat(handle, name.c_str(), &info, flags);
    return ::fstatat(AT_FDCWD, (hostDirectory + name).c_str(), &info, flags);
}

int statDirectory(const std::string& hostDirectory, struct stat& info) {
    if (const int handle = handleOf(hostDirectory); handle >= 0) return ::fstat(handle, &info);
    return ::stat(openable(hostDirectory), &info);
}

int openDirectory(const std::string& hostDirectory) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
    // Through the handle only when that gives what the path would: "." needs search
    // permission, which reading a directory by its path does not.
    if (const int handle = handleOf(hostDirectory); handle >= 0)
        if (const int descriptor = ::openat(handle, ".", flags); descriptor >= 0) return descriptor;
    return ::open(openable(hostDirectory), flags);
}

void forgetDirectoryHandles() {
    for (const KeptHandle& kept : handles) ::close(kept.descriptor);
    handles.clear();
}

}  // namespace platform
