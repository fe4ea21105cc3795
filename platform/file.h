// Files by handle, as DOS offers them, on POSIX. Every name is a DOS-form path (CP866 bytes,
// "\" or "/" separators, optional drive prefix); hostPath turns it into the host's own path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class Status { ok, notFound, accessDenied, exists, diskFull, failed };

using Handle = int;
inline constexpr Handle noHandle = -1;

enum class OpenMode {
    read,             // an existing file, for reading
    readWrite,        // an existing file, for reading and writing
    createWrite,      // created or emptied, for writing
    createReadWrite,  // created or emptied, for reading and writing
    createExclusive,  // a new private file (mode 0600) that must not exist yet, read and write
};

// DOS time and date words of a file.
struct DosStamp {
    uint16_t time = 0;
    uint16_t date = 0;
};

// DOS attribute bits as this host presents them.
inline constexpr uint16_t attrReadOnly = 0x01;
inline constexpr uint16_t attrHidden = 0x02;
inline constexpr uint16_t attrSystem = 0x04;       // never set by this host; kept when stored
inline constexpr uint16_t attrVolumeLabel = 0x08;  // never set by this host
inline constexpr uint16_t attrDirectory = 0x10;
inline constexpr uint16_t attrArchive = 0x20;
inline constexpr uint16_t attrMissing = 0x8000;

// A path of the host's own, taken as it is: no DOS name conversion and no directory lookups,
// as the threads that code members ahead must open their files. Opened for reading only.
struct HostPath {
    const std::string& path;
};

// Only regular files open; anything else counts as missing (a directory as access denied).
// Without blocking on a FIFO that waits for its writer.
Status openFile(std::string_view dosPath, OpenMode mode, Handle& handle);
Status openFile(HostPath path, OpenMode mode, Handle& handle);
Status openNullDevice(Handle& handle);
// Bytes read (0 at the end of the file), or -1 when the read fails.
long readFile(Handle handle, void* buffer, std::size_t count);
// Writes all bytes or reports why not; written tells how many went out.
Status writeFile(Handle handle, const void* buffer, std::size_t count, std::size_t& written);
// Copies count bytes of the file open as source, from sourceOffset on (its handle's position
// does not move), to the file open as destination at its position, which moves past them: in
// the kernel where the host can (no bytes through the program), else by reads and writes.
// copied tells how many went over; fewer than count with Status::ok only where the source
// ended. A read error of the source is Status::failed, like a write error.
Status copyFileRange(Handle source, int64_t sourceOffset, Handle destination, int64_t count, int64_t& copied);
// whence as lseek's; the new position, or -1.
int64_t seekFile(Handle handle, int64_t offset, int whence);
// Never handles a pending break: that waits for the next call.
Status closeFile(Handle handle);
Status truncateAtPosition(Handle handle);
Status getFileStamp(Handle handle, DosStamp& stamp);
// The length of the regular file open as handle, found without moving its position; notFound
// when the handle is on something else (a pipe, a device).
Status regularFileLength(Handle handle, int64_t& length);
Status setFileStamp(Handle handle, DosStamp stamp);
bool isConsole(Handle handle);

// Device and inode: which file a name or a handle is.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// Puts a finished file in place in one step, replacing a file of the new name if there is
// one. A target that is read-only or a directory is refused as access denied. Given written,
// the file this run made there, the old name must still name that very file itself (not a
// link to it, nor another file put there since), else nothing is renamed (failed). With
// mustBeNew, a file that has appeared at the new name is never replaced (exists).
Status replaceFile(std::string_view oldDosPath, std::string_view newDosPath, const FileId* written = nullptr,
                   bool mustBeNew = false);

// Whether a new file could be made at dosPath, asked without making one: exists when there is
// something of that name, accessDenied when its directory refuses new entries, notFound when
// there is no such directory.
Status checkCreatable(std::string_view dosPath);
// Whether this process may read the file at the path, found without opening it: ok, or the
// status an open for reading would fail with for its permissions or a missing file.
Status checkReadable(std::string_view dosPath);

// Renaming never replaces an existing file.
Status renameFile(std::string_view oldDosPath, std::string_view newDosPath);
// A second name for the file at oldDosPath (a hard link), never replacing an existing file.
// Fails on a file system that has no links.
Status linkFile(std::string_view oldDosPath, std::string_view newDosPath);
// Writes what the host holds of the file to the disk (fsync), so that it survives a power loss.
Status flushToDisk(Handle handle);
// Asks the host to start writing the file's changed bytes to the disk, without waiting for
// them, so that a later flushToDisk finds less to do. Advice only: it cannot fail, and it is
// not one of the calls that fault injection counts.
void startWriteBack(Handle handle);
// True when dosPath names the very file that handle is open on.
bool isSameFile(Handle handle, std::string_view dosPath);
// Device and inode of the file that handle is open on.
Status fileIdentity(Handle handle, uint64_t& device, uint64_t& inode);
Status fileIdentity(Handle handle, FileId& id);
// What the file open as handle grants: its permission bits, its owner and its group.
struct FileAccess {
    uint32_t mode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
};
Status fileAccess(Handle handle, FileAccess& access);
// Gives the open file the owner and group of access as far as the host lets this user (root
// keeps another user's file theirs; others keep the group where they belong to it), then its
// permission bits. Only the permission bits can fail it.
Status giveFileAccess(Handle handle, const FileAccess& access);
// Gives the open file the mode every new file gets (0666 less the umask): a file made private
// while it was written, put in place as an ordinary new file.
Status giveNewFileMode(Handle handle);
// A symbolic link at linkDosPath to the file at targetDosPath, by its absolute host path;
// never replaces anything. link tells which file the link itself is.
Status makeSymbolicLink(std::string_view targetDosPath, std::string_view linkDosPath, FileId& link);
// A second handle on the same open file (its position and its locks are shared).
Status duplicateHandle(Handle handle, Handle& duplicate);
// Takes the exclusive update lock of the file open as handle (held by its open file until that
// is closed): waits for another run's lock to go, or without wait reports it (exists).
Status lockFile(Handle handle, bool wait);
// Whether another run holds the update lock of the file at dosPath (a link is not followed).
bool lockedByAnotherRun(std::string_view dosPath);
Status deleteFile(std::string_view dosPath);
Status makeDirectory(std::string_view dosPath);
// The DOS attribute word of a file or directory: notFound, with attrMissing, when there is no
// such file or directory; another failure when the name cannot be looked at.
Status getAttributes(std::string_view dosPath, uint16_t& attributes);
// The DOS attribute word of a regular file at a host path, read-only or not.
uint16_t regularFileAttributes(bool readOnly, std::string_view hostPath);
// The free bytes of the file system that holds the directory of a path, and the unit in
// which it gives files room (a file takes whole clusters).
struct DriveSpace {
    uint64_t freeBytes = 0;
    uint64_t clusterBytes = 1;
};
Status freeSpace(std::string_view dosPath, DriveSpace& space);
// The text of the symbolic link at dosPath, in CP866; notFound when it is no link.
Status readSymbolicLink(std::string_view dosPath, std::string& target);

// The DOS time words of a POSIX time, clamped to 1980..2107, seconds rounded down to even.
DosStamp dosStampOf(int64_t unixSeconds);
// The POSIX time of DOS time words read as local time, fields past their range carried on as
// mktime carries them.
int64_t unixSecondsOf(DosStamp stamp);

}  // namespace platform
