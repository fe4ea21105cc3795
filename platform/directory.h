// A plain listing of one directory, with DOS attributes; the DOS search is built on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace platform {

struct DirEntry {
    std::string name;     // CP866 bytes, spelled as on the host
    uint16_t attributes;  // attrDirectory or attrArchive, with attrReadOnly / attrHidden
    DosStamp stamp;
    uint64_t size;
    uint64_t device;  // device and inode tell a directory already on a path
    uint64_t inode;
};

// A host name that DOS cannot reach, and why: its name, or what it is (a FIFO, device or
// socket, a link that leads to no file, an entry that the host's permissions keep from view).
enum class LeftOutReason { noCp866Form, separatorInName, sameDosName, notAFile, danglingLink, permissionDenied };
struct LeftOutName {
    std::string hostName;
    uint16_t attributes;  // as a DirEntry's would be
    LeftOutReason reason;
};

struct DirListing {
    std::vector<DirEntry> entries;  // regular files and directories, "." and ".." included
    // Host names left out: no CP866 form, a "\" or ":" in the name (DOS would read a path), the
    // same DOS name as an earlier entry, or no regular file or directory that can be looked at.
    std::vector<LeftOutName> leftOut;
    // When the listing failed at one entry that could not be looked at for a reason other than
    // permissions: its DOS name (empty when it has none, or when the directory itself could
    // not be read).
    std::string failedName;
};

// Lists the directory named by a DOS-form path ("" is the current directory): notFound when
// there is no such directory; another failure when it, or one of its entries, cannot be read.
Status listDirectory(std::string_view dosDirectory, DirListing& listing);
// The entry that listDirectory would give for the last component of a DOS-form path, found
// without listing the directory again (see lookup_cache.h): notFound when there is none,
// another failure when its directory or the entry cannot be read.
Status findEntry(std::string_view dosPath, DirEntry& entry);
// Device and inode of a directory, for loop checks: notFound when there is none.
Status directoryIdentity(std::string_view dosDirectory, uint64_t& device, uint64_t& inode);

}  // namespace platform
