// What platform's file modules share: the status of a failed host call or look at a name, and
// the rules between DOS attributes and permission bits.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/calls.h"
#include "platform/file.h"

namespace platform {

Status statusOfErrno(int error);
Status faultStatus(Fault fault);
// The status of a failed look at a name, by its errno: notFound where there is no such name
// (nor can be: a name too long, a loop of links), accessDenied, or failed for anything else,
// an I/O error above all, which must never pass for a missing name.
Status lookupStatus(int error);
// The names of a host directory ("" or ending in "/") in byte order.
Status readHostNames(const std::string& hostDirectory, std::vector<std::string>& hostNames);

// A new unnamed file (O_TMPFILE) in the directory at path, which is taken from dir as openat
// takes it, opened with the access flags (O_WRONLY or O_RDWR, with O_EXCL for a file that is
// never to get a name) and the permissions; -1 with errno as the open leaves it.
int openUnnamed(int dir, const char* path, int access, mode_t permissions);
// True for an errno of openUnnamed by which the kernel or the directory's file system makes no
// unnamed files: a named file must do instead.
bool unnamedFilesRefused(int error);

// Read-only as DOS sees a file: its owner may not write it.
inline bool isReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// The umask: read once while the run keeps what it learns (see lookup_cache.h), else at every
// call, as a test may change it.
mode_t creationMask();
// The permission bits mode takes under DOS attributes: read-only clears the write bits,
// otherwise the write bits that the umask allows come back.
mode_t modeWithAttributes(mode_t mode, uint16_t attributes);

}  // namespace platform
