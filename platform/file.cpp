#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/calls.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/file_internal.h"
#include "platform/lookup_cache.h"
#include "platform/path.h"

namespace platform {

Status statusOfErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return Status::notFound;
        case EACCES:
        case EPERM:
        case EROFS: return Status::accessDenied;
        case EEXIST: return Status::exists;
        case ENOSPC:
        case EDQUOT: return Status::diskFull;
        default: return Status::failed;
    }
}

Status faultStatus(Fault fault) { return fault == Fault::diskFull ? Status::diskFull : Status::failed; }

namespace {

std::optional<mode_t> knownMask;  // the umask as read in this run

}  // namespace

// The umask as the kernel tells it ("Umask:" in /proc/self/status), which leaves it alone:
// setting it to read it would change it for a moment under every other thread of the process.
std::optional<mode_t> reportedMask() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return std::nullopt;
    std::optional<mode_t> mask;
    char line[256];
    unsigned value = 0;
    while (!mask && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Umask: %o", &value) == 1) mask = static_cast<mode_t>(value);
    std::fclose(status);
    return mask;
}

mode_t creationMask() {
    if (!knownMask || !keepingLookups()) {
        knownMask = reportedMask();
        if (!knownMask) {
            const mode_t mask = ::umask(0);  // an older kernel: read only by setting it
            ::umask(mask);
            knownMask = mask;
        }
    }
    return *knownMask;
}

void forgetCreationMask() { knownMask.reset(); }

mode_t modeWithAttributes(mode_t mode, uint16_t attributes) {
    constexpr mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
    return attributes & attrReadOnly ? mode & ~writeBits : mode | (writeBits & ~creationMask());
}

namespace {

// As on DOS, a file whose read-only attribute is set cannot be written or deleted by anyone.
bool isReadOnlyFile(const std::string& host) {
    struct stat info {};
    return ::stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode) && isReadOnlyMode(info.st_mode);
}

// The directory that holds the last component of a host path, as a path the host can open.
std::string containingDirectory(const std::string& host) {
    const std::size_t slash = host.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
}

Status openHost(const std::string& host, OpenMode mode, Handle& handle) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::read: flags |= O_RDONLY; break;
        case OpenMode::readWrite: flags |= O_RDWR; break;
        case OpenMode::createWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case OpenMode::createReadWrite: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case OpenMode::createExclusive: flags |= O_RDWR; break;
    }
    if (mode != OpenMode::read && isReadOnlyFile(host)) return Status::accessDenied;
    // Without blocking, so that a FIFO waiting for a writer cannot hang the open. What stays
    // open is a regular file, whose reads and writes O_NONBLOCK does not change: it is left on.
    const auto tryOpen = [&] {
        return mode == OpenMode::createExclusive ? openNewFile(AT_FDCWD, host.c_str(), flags | O_NONBLOCK, 0600)
                                                 : ::open(host.c_str(), flags | O_NONBLOCK, 0666);
    };
    int fd;
    while ((fd = tryOpen()) < 0 && errno == EINTR) enterCall();
    if (fd < 0) return errno == ENXIO ? Status::notFound : statusOfErrno(errno);
    if (mode != OpenMode::read && mode != OpenMode::readWrite) noteNameAdded(host);
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (known && S_ISDIR(info.st_mode)) return Status::accessDenied;  // as DOS refuses a directory
        // Only regular files exist for DOS: a FIFO, device or socket counts as missing.
        return known ? Status::notFound : Status::failed;
    }
    handle = fd;
    return Status::ok;
}

// Renames a host path without ever replacing a file at the new one.
Status renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Status::ok;
    if (errno != EINVAL && errno != ENOSYS) return statusOfErrno(errno);
    // A file system without RENAME_NOREPLACE: link and unlink never replace either.
    if (::link(from.c_str(), to.c_str()) != 0) return statusOfErrno(errno);
    ::unlink(from.c_str());
    return Status::ok;
}

}  // namespace

Status openFile(std::string_view dosPath, OpenMode mode, Handle& handle) {
    handle = noHandle;
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    return openHost(hostPath(dosPath), mode, handle);
}

Status openFile(HostPath path, OpenMode mode, Handle& handle) {
    assert(mode == OpenMode::read);  // a file made or written is noted in the lookups
    handle = noHandle;
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    return openHost(path.path, mode, handle);
}

Status openNullDevice(Handle& handle) {
    handle = noHandle;
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return statusOfErrno(errno);
    handle = fd;
    return Status::ok;
}

long readFile(Handle handle, void* buffer, std::size_t count) {
    if (enterCall() != Fault::none) return -1;
    for (;;) {
        const ssize_t n = ::read(handle, buffer, count);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
        enterCall();  // a break signal interrupted the read: honour it now
    }
}

Status writeFile(Handle handle, const void* buffer, std::size_t count, std::size_t& written) {
    written = 0;
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    // Standard output may share a terminal or a file with the error stream: the error text
    // held so far came before these bytes.
    if (handle == STDOUT_FILENO) writeHeldErrorText();
    const char* bytes = static_cast<const char*>(buffer);
    while (written < count) {
        const ssize_t n = ::write(handle, bytes + written, count - written);
        if (n < 0) {
            const int error = errno;
            if (error == EINTR) {
                enterCall();
                continue;
            }
            if (error == EPIPE && handle == STDOUT_FILENO) standardOutputClosed();
            return statusOfErrno(error);
        }
        if (n == 0) return Status::diskFull;
        written += static_cast<std::size_t>(n);
    }
    return Status::ok;
}

int64_t seekFile(Handle handle, int64_t offset, int whence) {
    if (enterCall() != Fault::none) return -1;
    return ::lseek(handle, offset, whence);
}

Status closeFile(Handle handle) {
    // A close lets a resource go, as destructors do, which nothing may leave by a throw: a
    // break pending here is handled at the next call.
    const HeldBreak held;
    const Fault fault = enterCall();
    const int result = ::close(handle);
    if (fault != Fault::none) return faultStatus(fault);
    return result == 0 ? Status::ok : statusOfErrno(errno);
}

Status truncateAtPosition(Handle handle) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    struct stat info {};
    if (::fstat(handle, &info) != 0) return statusOfErrno(errno);
    if (!S_ISREG(info.st_mode)) return Status::ok;  // on a device this does nothing
    const off_t here = ::lseek(handle, 0, SEEK_CUR);
    if (here < 0) return statusOfErrno(errno);
    // A file that ends where it stands has nothing to cut, and the host's truncation of it
    // would cost as much as the copy of a small member.
    if (here != info.st_size && ::ftruncate(handle, here) != 0) return statusOfErrno(errno);
    return Status::ok;
}

DosStamp dosStampOf(int64_t unixSeconds) {
    const time_t seconds = static_cast<time_t>(unixSeconds);
    struct tm local {};
    if (!::localtime_r(&seconds, &local)) return {0, (0 << 9) | (1 << 5) | 1};
    const int year = local.tm_year + 1900;
    if (year < 1980) return {0, (0 << 9) | (1 << 5) | 1};
    if (year > 2107) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    DosStamp stamp;
    stamp.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    stamp.date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return stamp;
}

Status getFileStamp(Handle handle, DosStamp& stamp) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    struct stat info {};
    if (::fstat(handle, &info) != 0) return statusOfErrno(errno);
    stamp = dosStampOf(info.st_mtime);
    return Status::ok;
}

Status regularFileLength(Handle handle, int64_t& length) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    struct stat info {};
    if (::fstat(handle, &info) != 0) return statusOfErrno(errno);
    if (!S_ISREG(info.st_mode)) return Status::notFound;
    length = static_cast<int64_t>(info.st_size);
    return Status::ok;
}

namespace {

int64_t floorDivide(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days from 1970-01-01 to the first day of month (1 to 12) of year, in the Gregorian calendar.
int64_t daysToMonth(int64_t year, int month) {
    year -= month <= 2;  // the year counted from March, so that a leap day ends it
    const int64_t era = floorDivide(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * ((month + 9) % 12) + 2) / 5;
    return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
}

// Seconds east of UTC that local time is at a POSIX time.
long utcOffsetAt(int64_t unixSeconds) {
    const time_t seconds = static_cast<time_t>(unixSeconds);
    struct tm local {};
    return ::localtime_r(&seconds, &local) ? local.tm_gmtoff : 0;
}

}  // namespace

int64_t unixSecondsOf(DosStamp stamp) {
    // The zone is read once: mktime would look at the zone file again at every call.
    static const bool zoneRead = (::tzset(), true);
    (void)zoneRead;
    const int monthIndex = ((stamp.date >> 5) & 0x0F) - 1;  // months past 12 carry into the year
    const int64_t year = 1980 + ((stamp.date >> 9) & 0x7F) + floorDivide(monthIndex, 12);
    const int month = static_cast<int>(monthIndex - floorDivide(monthIndex, 12) * 12) + 1;
    const int64_t wall = (daysToMonth(year, month) + (stamp.date & 0x1F) - 1) * 86400 +
                         ((stamp.time >> 11) & 0x1F) * 3600 + ((stamp.time >> 5) & 0x3F) * 60 + (stamp.time & 0x1F) * 2;
    // The offset in force a day before, else a day after, whichever reads back as this wall
    // time: a time that a change of offset shows twice is taken at its first showing, and one
    // that it skips with the offset before the change, as mktime does.
    const long before = utcOffsetAt(wall - 86400);
    if (utcOffsetAt(wall - before) == before) return wall - before;
    const long after = utcOffsetAt(wall + 86400);
    if (utcOffsetAt(wall - after) == after) return wall - after;
    return wall - before;
}

Status setFileStamp(Handle handle, DosStamp stamp) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const time_t when = static_cast<time_t>(unixSecondsOf(stamp));
    struct timespec times[2] = {{when, 0}, {when, 0}};
    return ::futimens(handle, times) == 0 ? Status::ok : statusOfErrno(errno);
}

bool isConsole(Handle handle) {
    enterCall();
    return ::isatty(handle) == 1;
}

Status renameFile(std::string_view oldDosPath, std::string_view newDosPath) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const std::string from = hostPath(oldDosPath);
    const std::string to = hostPath(newDosPath);
    if (const Status renamed = renameNoReplace(from, to); renamed != Status::ok) return renamed;
    noteNameMoved(from, to);
    return Status::ok;
}

Status linkFile(std::string_view oldDosPath, std::string_view newDosPath) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const std::string from = hostPath(oldDosPath);
    const std::string to = hostPath(newDosPath);
    if (::link(from.c_str(), to.c_str()) != 0) return statusOfErrno(errno);
    noteNameAdded(to);
    return Status::ok;
}

Status flushToDisk(Handle handle) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    // The flush may take seconds: the screen shows all that was printed while it waits.
    if (!onHelperThread()) writeHeldErrorText();
    return ::fsync(handle) == 0 ? Status::ok : statusOfErrno(errno);
}

void startWriteBack(Handle handle) {
#if defined(SYNC_FILE_RANGE_WRITE)
    ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    static_cast<void>(handle);
#endif
}

bool isSameFile(Handle handle, std::string_view dosPath) {
    enterCall();
    struct stat opened {}, named {};
    return ::fstat(handle, &opened) == 0 && ::stat(hostPath(dosPath).c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

Status fileIdentity(Handle handle, FileId& id) { return fileIdentity(handle, id.device, id.inode); }

Status fileIdentity(Handle handle, uint64_t& device, uint64_t& inode) {
    enterCall();  // no fault is planted here: the update relies on it to keep the archive out
    struct stat info {};
    if (::fstat(handle, &info) != 0) return statusOfErrno(errno);
    device = info.st_dev;
    inode = info.st_ino;
    return Status::ok;
}

Status checkCreatable(std::string_view dosPath) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const std::string host = hostPath(dosPath);
    struct stat info {};
    if (::lstat(host.c_str(), &info) == 0) return Status::exists;
    const std::string directory = containingDirectory(host);
    const std::size_t nameStart = host.find_last_of('/') + 1;  // 0 without a slash
    if (host.size() - nameStart > NAME_MAX) return Status::failed;
    if (::stat(directory.c_str(), &info) != 0) return statusOfErrno(errno);
    if (!S_ISDIR(info.st_mode)) return Status::notFound;
    return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? Status::ok : statusOfErrno(errno);
}

Status checkReadable(std::string_view dosPath) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const std::string host = hostPath(dosPath);
    return ::faccessat(AT_FDCWD, host.c_str(), R_OK, AT_EACCESS) == 0 ? Status::ok : statusOfErrno(errno);
}

Status replaceFile(std::string_view oldDosPath, std::string_view newDosPath, const FileId* written, bool mustBeNew) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const std::string from = hostPath(oldDosPath);
    const std::string to = hostPath(newDosPath);
    struct stat info {};
    if (written) {
        // Someone who may write the directory could have put a link or another file there.
        if (::lstat(from.c_str(), &info) != 0) return statusOfErrno(errno);
        if (FileId{info.st_dev, info.st_ino} != *written) return Status::failed;
    }
    if (::lstat(to.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || isReadOnlyFile(to)))
        return Status::accessDenied;
    if (mustBeNew) {
        if (const Status renamed = renameNoReplace(from, to); renamed != Status::ok) return renamed;
    } else if (::rename(from.c_str(), to.c_str()) != 0) {
        return statusOfErrno(errno);
    }
    noteFileMoved(from, to);
    return Status::ok;
}

Status deleteFile(std::string_view dosPath) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const std::string host = hostPath(dosPath);
    if (isReadOnlyFile(host)) return Status::accessDenied;
    if (::unlink(host.c_str()) != 0) return statusOfErrno(errno);
    noteNameRemoved(host);
    return Status::ok;
}

Status makeDirectory(std::string_view dosPath) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const std::string host = hostPath(dosPath);
    if (::mkdir(host.c_str(), 0777) != 0) return statusOfErrno(errno);
    noteNameAdded(host);
    return Status::ok;
}

uint16_t regularFileAttributes(bool readOnly, std::string_view hostPath) {
    uint16_t attributes = attrArchive;
    if (readOnly) attributes |= attrReadOnly;
    const std::size_t slash = hostPath.find_last_of('/');
    // A name that starts with a dot is hidden on the host, as the hidden attribute hides it on DOS.
    if (hostPath.substr(slash == std::string_view::npos ? 0 : slash + 1).starts_with('.')) attributes |= attrHidden;
    return attributes;
}

Status freeSpace(std::string_view dosPath, DriveSpace& space) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const std::string directory = containingDirectory(hostPath(dosPath));
    struct statvfs info {};
    if (::statvfs(directory.c_str(), &info) != 0) return statusOfErrno(errno);
    space.freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    space.clusterBytes = info.f_frsize > 0 ? info.f_frsize : 1;
    return Status::ok;
}

Status fileAccess(Handle handle, FileAccess& access) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    struct stat info {};
    if (::fstat(handle, &info) != 0) return statusOfErrno(errno);
    access = {static_cast<uint32_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
    return Status::ok;
}

Status giveFileAccess(Handle handle, const FileAccess& access) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    // The owners first: a change of owner clears the set-id bits that the mode then gives.
    if (::fchown(handle, access.owner, access.group) != 0) static_cast<void>(::fchown(handle, static_cast<uid_t>(-1), access.group));
    return ::fchmod(handle, access.mode) == 0 ? Status::ok : statusOfErrno(errno);
}

Status giveNewFileMode(Handle handle) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    return ::fchmod(handle, 0666 & ~creationMask()) == 0 ? Status::ok : statusOfErrno(errno);
}

Status makeSymbolicLink(std::string_view targetDosPath, std::string_view linkDosPath, FileId& link) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    char* absolute = ::realpath(hostPath(targetDosPath).c_str(), nullptr);
    if (!absolute) return statusOfErrno(errno);
    const std::string host = hostPath(linkDosPath);
    const int result = ::symlink(absolute, host.c_str());
    std::free(absolute);
    if (result != 0) return statusOfErrno(errno);
    noteNameAdded(host);
    struct stat info {};
    if (::lstat(host.c_str(), &info) != 0) return statusOfErrno(errno);
    link = {info.st_dev, info.st_ino};
    return Status::ok;
}

Status duplicateHandle(Handle handle, Handle& duplicate) {
    duplicate = noHandle;
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const int fd = ::fcntl(handle, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return statusOfErrno(errno);
    duplicate = fd;
    return Status::ok;
}

Status lockFile(Handle handle, bool wait) {
    for (;;) {
        if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
        if (::flock(handle, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return Status::ok;
        if (errno == EWOULDBLOCK && !wait) return Status::exists;
        // A file system without locks: updates of one archive there are not kept apart.
        if (errno == ENOLCK || errno == EOPNOTSUPP) return Status::ok;
        if (errno != EINTR) return statusOfErrno(errno);
    }
}

bool lockedByAnotherRun(std::string_view dosPath) {
    enterCall();
    const int fd = ::open(hostPath(dosPath).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

Status readSymbolicLink(std::string_view dosPath, std::string& target) {
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    const std::string host = hostPath(dosPath);
    struct stat info {};
    if (::lstat(host.c_str(), &info) != 0) return statusOfErrno(errno);
    if (!S_ISLNK(info.st_mode)) return Status::notFound;
    char text[4096];
    const ssize_t n = ::readlink(host.c_str(), text, sizeof text);
    if (n < 0) return statusOfErrno(errno);
    if (static_cast<std::size_t>(n) >= sizeof text) return Status::failed;
    const auto cp866 = fromHostText(std::string_view(text, static_cast<std::size_t>(n)));
    if (!cp866) return Status::failed;
    target = *cp866;
    return Status::ok;
}

}  // namespace platform
