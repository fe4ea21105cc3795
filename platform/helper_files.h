// File calls for the threads that code members ahead of the main thread: by host path or by
// handle only, never through the directory lookups that the main thread keeps for the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace platform {

// What identifies a file's contents as an open handle sees them: the file, its length and
// the instant of its last change; and that instant as DOS time words, and whether the file
// is read-only as DOS sees it (its owner may not write it).
struct FileFacts {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t changedNanoseconds = 0;
    DosStamp stamp;
    bool readOnly = false;

    bool operator==(const FileFacts& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               changedNanoseconds == other.changedNanoseconds;
    }
};

Status fileFacts(Handle handle, FileFacts& facts);
// Reads up to count bytes at offset without moving the handle's position: fewer only at the
// end of the file; -1 when the read fails.
long readFileAt(Handle handle, int64_t offset, void* buffer, std::size_t count);
// A second opening of the file open as handle, for reading, with a position of its own: each
// reader of one archive on its own thread moves only its own. Through the host's list of the
// process's open files (/proc); failed where there is none, or where it no longer leads to the
// very file.
Status reopenForReading(Handle handle, Handle& reopened);
// A private file (mode 0600) that no other process can open by a name: made unnamed in the
// directory (host path, "" for the current one) where the host can, else under a new unique
// name that is removed at once. Nothing is left behind on any path out of the program.
Status createScratchFile(const std::string& hostDirectory, Handle& handle);
// The host's directory for temporary files: $TMPDIR when it is set, else /tmp.
std::string temporaryDirectory();
// A new directory, private from its making on (mode 0700), in the host directory under a name
// that begins with prefix: its host path in path.
Status makePrivateDirectory(const std::string& hostDirectory, const std::string& prefix, std::string& path);

// A member's output made by a helper: a new unnamed file (mode of a new file, as the main
// thread makes its outputs) in the directory (host path, "" for the current one), opened for
// reading and writing, which the main thread may give a name in any directory of the same
// mount. Fails where the host or the file system has no unnamed files: a file made under a
// name and removed again could never be given one.
Status createUnnamedOutput(const std::string& hostDirectory, Handle& handle);
// The same in the directory open as directory.
Status createUnnamedOutputIn(Handle directory, Handle& handle);
// True when the files open as a and b lie on one mount and have the same owner, group and
// mode: the one may take the other's place and get its name there, as the other would have.
bool alikeForLinking(Handle a, Handle b);

}  // namespace platform
