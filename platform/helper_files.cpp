/*
 * Makes and examines files for threads other than the main one, going by descriptors and host
 * paths alone, so the counter that numbers scratch files is the only state these functions share.
 * Those that touch files pass enterCall once on entry, and a fault there ends the call before the
 * host is asked. Both kinds of new file start as unnamed ones; only scratch files may fall back to
 * a name. A descriptor handed out is the caller's to close.
 */
#include "platform/helper_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U  // the mount's id (Linux 5.8), older headers lack its name
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <cstdlib>
#include <vector>

#include "platform/calls.h"
#include "platform/file_internal.h"

namespace platform {
namespace {

// Atomic, since several threads may draw numbers at once. A number is used up even when its name
// turns out to be taken, so each retry tries another.
std::atomic<unsigned> scratchNumber{0};
constexpr int scratchPathAttempts = 100;

// A scratch file's path in directory, of this process and numbered apart from its others.
std::string scratchPath(const std::string& directory) {
    // Room enough: 14 characters of fixed text, at most 20 for the process id, a dash, 10 digits
    // and the final null make 46.
    char name[64];
    std::snprintf(name, sizeof name, "/.zrv-scratch-%ld-%u", static_cast<long>(::getpid()), scratchNumber++);
    return directory + name;
}

Status createUnnamedOutputAt(int directory, const char* path, Handle& handle) {
    handle = noHandle;
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    // Without O_EXCL, unlike the scratch file, because this file may still be given a name.
    const int fd = openUnnamed(directory, path, O_RDWR, 0666);
    if (fd < 0) return statusOfErrno(errno);
    handle = fd;
    return Status::ok;
}

}  // namespace

Status fileFacts(Handle handle, FileFacts& facts) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    struct stat info {};
    if (::fstat(handle, &info) != 0) return statusOfErrno(errno);
    facts.device = static_cast<uint64_t>(info.st_dev);
    facts.inode = static_cast<uint64_t>(info.st_ino);
    facts.size = static_cast<int64_t>(info.st_size);
    // The time of the last write to the contents, so a mere change of mode leaves it alone; 2 s
    // and 5 ns give 2000000005.
    facts.changedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    facts.stamp = dosStampOf(info.st_mtime);
    facts.readOnly = isReadOnlyMode(info.st_mode);
    return Status::ok;
}

long readFileAt(Handle handle, int64_t offset, void* buffer, std::size_t count) {
    if (enterCall() != Fault::none) return -1;
    auto* bytes = static_cast<uint8_t*>(buffer);
    std::size_t done = 0;
    // One pread may bring less than asked: of 10 bytes, 6 may come first and 4 next. An error
    // after some bytes still gives -1, with the buffer partly filled.
    while (done < count) {
        const ssize_t n = ::pread(handle, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

Status createScratchFile(const std::string& hostDirectory, Handle& handle) {
    handle = noHandle;
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const std::string directory = hostDirectory.empty() ? "." : hostDirectory;
    int fd = openUnnamed(AT_FDCWD, directory.c_str(), O_RDWR | O_EXCL, 0600);
    if (fd < 0 && unnamedFilesRefused(errno)) {
        // No unnamed files here: a name that no other file has, gone again before any use.
        std::string path;
        fd = openNewFileAtFreePath(AT_FDCWD, [&] { return scratchPath(directory); }, scratchPathAttempts, O_RDWR,
                                   0600, path);
        // The open descriptor keeps the file alive without its name, until it is closed.
        if (fd >= 0) ::unlink(path.c_str());
    }
    if (fd < 0) return statusOfErrno(errno);
    handle = fd;
    return Status::ok;
}

Status createUnnamedOutput(const std::string& hostDirectory, Handle& handle) {
    // An empty path would fail to open, so "." stands for the current directory.
    return createUnnamedOutputAt(AT_FDCWD, hostDirectory.empty() ? "." : hostDirectory.c_str(), handle);
}

Status createUnnamedOutputIn(Handle directory, Handle& handle) {
    return createUnnamedOutputAt(directory, ".", handle);
}

bool alikeForLinking(Handle a, Handle b) {
    if (enterCall() != Fault::none) return false;
    constexpr unsigned wanted = STATX_MODE | STATX_UID | STATX_GID | STATX_MNT_ID;
    struct statx first {}, second {};
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself.
    if (::statx(a, "", AT_EMPTY_PATH, wanted, &first) != 0 || ::statx(b, "", AT_EMPTY_PATH, wanted, &second) != 0)
        return false;
    // A kernel that does not tell the mount leaves it unknown: no link across directories.
    if ((first.stx_mask & wanted) != wanted || (second.stx_mask & wanted) != wanted) return false;
    // Mounts are compared, not devices, as a link between two mounts of one file system is refused
    // too.
    return first.stx_mnt_id == second.stx_mnt_id && first.stx_uid == second.stx_uid &&
           first.stx_gid == second.stx_gid && first.stx_mode == second.stx_mode;
}

std::string temporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}

Status makePrivateDirectory(const std::string& hostDirectory, const std::string& prefix, std::string& path) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    std::string pattern = hostDirectory + "/" + prefix + "XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy; path
    // is set only on success.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return statusOfErrno(errno);
    path = name.data();
    return Status::ok;
}

}  // namespace platform
