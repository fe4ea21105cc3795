#include "platform/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/calls.h"
#include "platform/file_internal.h"
#include "platform/lookup_cache.h"
#include "platform/path.h"

namespace platform {
namespace {

// A directory held open, with the host paths it was reached by.
struct HeldDirectory {
    std::string base;  // the named directory it was walked from ("" or ending in "/")
    std::string host;  // its own host path ("" or ending in "/")
    int fd = -1;
};

HeldDirectory named;            // the directory the user named
HeldDirectory walked;           // the directory last walked to below it
bool openat2Missing = false;    // the host has no openat2
bool componentsOnly = false;    // tests: as without openat2
bool namedTemporaries = false;  // tests: as without unnamed files
// Naming an unnamed file by its descriptor: older kernels allow it only to privileged callers.
bool linkByDescriptorRefused = false;
unsigned nextSerial = 0;        // of the temporary names: the process's, so its runs share none

void release(HeldDirectory& held) {
    if (held.fd >= 0) ::close(held.fd);
    held = {};
}

void hold(HeldDirectory& held, const std::string& base, const std::string& host, int fd) {
    release(held);
    held = {base, host, fd};
}

// An output path as the host has it: the named directory, the directory the path names a
// file in (the named one followed by the components below it), and the file's name.
struct HostTarget {
    std::string base;
    std::string directory;
    std::string name;
};

HostTarget hostTargetOf(std::string_view dosBase, std::string_view dosPath) {
    const std::string host = hostPath(dosPath);
    const std::size_t slash = host.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return {hostPath(dosBase), host.substr(0, nameStart), host.substr(nameStart)};
}

enum class Reach { reached, missing, link, notDirectory, failed };

Status statusOf(Reach reach) { return reach == Reach::missing ? Status::notFound : Status::failed; }

// Why component could not be opened below the directory dir without following a link.
Reach reachOf(int dir, const std::string& component, int error) {
    if (error == ENOENT) return Reach::missing;
    struct stat info {};
    if (::fstatat(dir, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Reach::failed;
    if (S_ISLNK(info.st_mode)) return Reach::link;
    return S_ISDIR(info.st_mode) ? Reach::failed : Reach::notDirectory;
}

struct Walk {
    Reach reach;
    int fd = -1;  // the directory reached, held here
};

// True when a component of a host path is "..": it could lead out of the named directory.
bool climbs(std::string_view path) {
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// One component at a time below the directory from: none is followed through a link.
Walk walkByComponents(int from, std::string_view below) {
    int fd = from;
    std::size_t start = 0;
    while (start < below.size()) {
        std::size_t end = below.find('/', start);
        if (end == std::string_view::npos) end = below.size();
        const std::string component(below.substr(start, end - start));
        start = end + 1;
        if (component.empty() || component == ".") continue;
        Reach reach = Reach::reached;
        const int next = ::openat(fd, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) reach = reachOf(fd, component, errno);
        if (fd != from) ::close(fd);
        if (reach != Reach::reached) return {reach};
        fd = next;
    }
    return {Reach::reached, fd};
}

// All components below the directory from in one call, none followed through a link; failed
// when the host cannot do that, and the walk by components is to answer.
Walk walkInOneCall(int from, const std::string& below) {
    if (openat2Missing || componentsOnly) return {Reach::failed};
    open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, from, below.c_str(), &how, sizeof how);
    if (fd >= 0) return {Reach::reached, static_cast<int>(fd)};
    switch (errno) {
        case ENOENT: return {Reach::missing};
        case ELOOP:
        case EXDEV: return {Reach::link};
        case ENOTDIR: return {Reach::notDirectory};
        case ENOSYS: openat2Missing = true; return {Reach::failed};
        default: return {Reach::failed};  // EAGAIN after a race with a rename, a filter, ...
    }
}

// The directory that target names its file in, reached from the named directory without
// following a link below it. The named directory and the one walked to are held while the
// run keeps what it learns, so that the next file in the same directory costs no call.
Walk walkTo(const HostTarget& target) {
    if (!keepingLookups()) releaseHeldDirectories();
    if (walked.fd >= 0 && walked.host == target.directory && walked.base == target.base)
        return {Reach::reached, walked.fd};
    if (target.directory.compare(0, target.base.size(), target.base) != 0) return {Reach::failed};
    if (named.fd < 0 || named.host != target.base) {
        const int fd = ::open(target.base.empty() ? "." : target.base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return {errno == ENOENT ? Reach::missing : Reach::failed};
        hold(named, target.base, target.base, fd);
    }
    const std::string below = target.directory.substr(target.base.size());
    if (below.empty()) return {Reach::reached, named.fd};
    if (climbs(below)) return {Reach::failed};
    Walk walk = walkInOneCall(named.fd, below);
    if (walk.reach == Reach::failed) walk = walkByComponents(named.fd, below);
    if (walk.reach == Reach::reached && walk.fd != named.fd) hold(walked, target.base, target.directory, walk.fd);
    return walk;
}

std::string temporaryName() {
    char name[16];
    std::snprintf(name, sizeof name, "ZRV%05X.$$$", nextSerial++ & 0xFFFFF);
    return name;
}
constexpr int temporaryNameAttempts = 1000;

// Unnamed files (O_TMPFILE) are given their name through their own descriptor where the
// kernel lets their maker do that, else through /proc/self/fd.
bool unnamedFilesPossible() {
    static const bool possible = ::access("/proc/self/fd", X_OK) == 0;
    return possible;
}


// Gives the unnamed file open on handle the name in dir; errno tells why not.
bool linkUnnamed(Handle handle, int dir, const char* name) {
    if (!linkByDescriptorRefused) {
        if (::linkat(handle, "", dir, name, AT_EMPTY_PATH) == 0) return true;
        if (errno != ENOENT && errno != EPERM) return false;
        linkByDescriptorRefused = true;
    }
    const std::string procPath = "/proc/self/fd/" + std::to_string(handle);
    return ::linkat(AT_FDCWD, procPath.c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0;
}

// Gives the output on handle the mode of the regular file it replaces (replaced), else its own
// mode as a new file, under the DOS attributes.
Status giveMode(Handle handle, const struct stat* replaced, uint16_t attributes) {
    struct stat made {};
    if (::fstat(handle, &made) != 0) return statusOfErrno(errno);
    const mode_t mode = modeWithAttributes((replaced ? replaced->st_mode : made.st_mode) & 07777, attributes);
    if (mode == (made.st_mode & 07777)) return Status::ok;
    return ::fchmod(handle, mode) == 0 ? Status::ok : statusOfErrno(errno);
}

// The unnamed output on handle linked under a temporary name in dir, then renamed over name.
Status linkOver(Handle handle, int dir, const std::string& name) {
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        const std::string temporary = temporaryName();
        if (!linkUnnamed(handle, dir, temporary.c_str())) {
            if (errno == EEXIST) continue;
            return statusOfErrno(errno);
        }
        if (::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) {
            const int error = errno;
            ::unlinkat(dir, temporary.c_str(), 0);
            return statusOfErrno(error);
        }
        return Status::ok;
    }
    return Status::exists;
}

// Renames from to name in dir, never over a file there; errno EEXIST when name is taken.
bool renameNoReplace(int dir, const std::string& from, const std::string& name) {
    if (::renameat2(dir, from.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: link and unlink never replace either.
    if (::linkat(dir, from.c_str(), dir, name.c_str(), 0) != 0) return false;
    ::unlinkat(dir, from.c_str(), 0);
    return true;
}

// Gives the output on handle (unnamed, or under the DOS path temporary) the name in target's
// directory dir, never over an entry there; errno EEXIST when the name is taken.
bool placeNew(Handle handle, int dir, const HostTarget& target, std::string_view temporary, const std::string& name) {
    if (temporary.empty()) {
        if (!linkUnnamed(handle, dir, name.c_str())) return false;
        noteNameAdded(target.directory + name);
        return true;
    }
    const std::string from(temporary.substr(lastComponentStart(temporary)));
    if (!renameNoReplace(dir, from, name)) return false;
    noteFileMoved(target.directory + from, target.directory + name);
    return true;
}

}  // namespace

void releaseHeldDirectories() {
    release(named);
    release(walked);
}

bool reachesThroughLink(std::string_view dosBase, std::string_view dosPath) {
    enterCall();
    return walkTo(hostTargetOf(dosBase, dosPath)).reach == Reach::link;
}

Status makeDirectoryBeneath(std::string_view dosBase, std::string_view dosDirectory) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const HostTarget target = hostTargetOf(dosBase, dosDirectory);
    const Walk walk = walkTo(target);
    if (walk.reach != Reach::reached) return statusOf(walk.reach);
    if (::mkdirat(walk.fd, target.name.c_str(), 0777) != 0) return statusOfErrno(errno);
    noteNameAdded(target.directory + target.name);
    return Status::ok;
}

Status setAttributesBeneath(std::string_view dosBase, std::string_view dosPath, uint16_t attributes) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const HostTarget target = hostTargetOf(dosBase, dosPath);
    const Walk walk = walkTo(target);
    if (walk.reach != Reach::reached) return statusOf(walk.reach);
    struct stat info {};
    if (::fstatat(walk.fd, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return statusOfErrno(errno);
    if (!S_ISREG(info.st_mode)) return Status::ok;
    const mode_t mode = modeWithAttributes(info.st_mode & 07777, attributes);
    // Should a link have taken the file's place meanwhile, this refuses it.
    return ::fchmodat(walk.fd, target.name.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0 ? Status::ok
                                                                                    : statusOfErrno(errno);
}

Status createOutput(std::string_view dosBase, std::string_view dosPath, Handle& handle, std::string& temporary) {
    handle = noHandle;
    temporary.clear();
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const HostTarget target = hostTargetOf(dosBase, dosPath);
    const Walk walk = walkTo(target);
    if (walk.reach != Reach::reached) return statusOf(walk.reach);
    if (!namedTemporaries && unnamedFilesPossible()) {
        // Unnamed until complete: a failure at any point leaves nothing behind.
        const int fd = openUnnamed(walk.fd, ".", O_WRONLY, 0666);
        if (fd >= 0) {
            handle = fd;
            return Status::ok;
        }
        // A file system or kernel without unnamed files: a temporary name instead.
        if (!unnamedFilesRefused(errno)) return statusOfErrno(errno);
    }
    std::string name;
    const int fd = openNewFileAtFreePath(walk.fd, temporaryName, temporaryNameAttempts, O_WRONLY, 0666, name);
    if (fd < 0) return statusOfErrno(errno);
    noteNameAdded(target.directory + name);
    handle = fd;
    temporary = std::string(dosPath.substr(0, lastComponentStart(dosPath))) + name;
    return Status::ok;
}

Status openOutputDirectory(std::string_view dosBase, std::string_view dosPath, Handle& directory) {
    directory = noHandle;
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const Walk walk = walkTo(hostTargetOf(dosBase, dosPath));
    if (walk.reach != Reach::reached) return statusOf(walk.reach);
    const int fd = ::fcntl(walk.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return statusOfErrno(errno);
    directory = fd;
    return Status::ok;
}

bool isOutputDirectory(std::string_view dosBase, std::string_view dosPath, Handle directory) {
    if (enterCall() != Fault::none) return false;
    const Walk walk = walkTo(hostTargetOf(dosBase, dosPath));
    struct stat reached {}, given {};
    return walk.reach == Reach::reached && ::fstat(walk.fd, &reached) == 0 && ::fstat(directory, &given) == 0 &&
           reached.st_dev == given.st_dev && reached.st_ino == given.st_ino;
}

Status commitOutput(Handle handle, std::string_view dosBase, std::string_view dosPath, std::string_view temporary,
                    std::optional<uint16_t> attributes) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const HostTarget target = hostTargetOf(dosBase, dosPath);
    const Walk walk = walkTo(target);
    if (walk.reach != Reach::reached) return statusOf(walk.reach);
    const char* name = target.name.c_str();
    if (temporary.empty()) {
        // Linked as a new name first: only a name that is taken makes that fail, and only
        // then is the entry there looked at.
        if (attributes) {
            const Status status = giveMode(handle, nullptr, *attributes);
            if (status != Status::ok) return status;
        }
        if (linkUnnamed(handle, walk.fd, name)) {
            noteNameAdded(target.directory + target.name);
            return Status::ok;
        }
        if (errno != EEXIST) return statusOfErrno(errno);
    }
    struct stat old {};
    const bool exists = ::fstatat(walk.fd, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return statusOfErrno(errno);
    const bool oldFile = exists && S_ISREG(old.st_mode);
    // As on DOS, a read-only file or a directory is not replaced.
    if (exists && (S_ISDIR(old.st_mode) || (oldFile && isReadOnlyMode(old.st_mode)))) return Status::accessDenied;
    if (attributes && (oldFile || !temporary.empty())) {
        const Status status = giveMode(handle, oldFile ? &old : nullptr, *attributes);
        if (status != Status::ok) return status;
    }
    if (!temporary.empty()) {
        const std::string from(temporary.substr(lastComponentStart(temporary)));
        if (::renameat(walk.fd, from.c_str(), walk.fd, name) != 0) return statusOfErrno(errno);
        noteFileMoved(target.directory + from, target.directory + target.name);
        return Status::ok;
    }
    const Status status = linkOver(handle, walk.fd, target.name);
    if (status == Status::ok) noteNameAdded(target.directory + target.name);
    return status;
}

Status commitOutputAsNew(Handle handle, std::string_view dosBase, std::string_view dosPath,
                         std::string_view temporary) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const HostTarget target = hostTargetOf(dosBase, dosPath);
    const Walk walk = walkTo(target);
    if (walk.reach != Reach::reached) return statusOf(walk.reach);
    if (placeNew(handle, walk.fd, target, temporary, target.name)) return Status::ok;
    return errno == EEXIST ? Status::exists : statusOfErrno(errno);
}

Status keepOutputBeside(Handle handle, std::string_view dosBase, std::string_view dosPath, std::string_view temporary,
                        std::string& keptPath) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const HostTarget target = hostTargetOf(dosBase, dosPath);
    const Walk walk = walkTo(target);
    if (walk.reach != Reach::reached) return statusOf(walk.reach);
    for (int attempt = 1; attempt <= temporaryNameAttempts; ++attempt) {
        const std::string suffix = attempt == 1 ? ".BAD" : ".BAD" + std::to_string(attempt);
        if (placeNew(handle, walk.fd, target, temporary, target.name + suffix)) {
            keptPath = std::string(dosPath) + suffix;
            return Status::ok;
        }
        if (errno != EEXIST) return statusOfErrno(errno);
    }
    return Status::exists;
}

void takeFallbacks(bool walkByComponents, bool temporaryNames, bool linkThroughProc) {
    componentsOnly = walkByComponents;
    namedTemporaries = temporaryNames;
    linkByDescriptorRefused = linkThroughProc;
}

}  // namespace platform
