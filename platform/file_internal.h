// What platform's file modules share: the status of a failed host call or look at a name, and
// the rules between DOS attributes and permission bits.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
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

// Where the program's files are made (new_files.cpp). Each takes a directory and a path as
// openat takes them, the access flags (O_WRONLY or O_RDWR) and the permissions, and gives the
// descriptor or -1 with errno as the open leaves it. None is a call that fault injection
// counts: their callers count the file they make.

// A new unnamed file (O_TMPFILE) in the directory at path; with O_EXCL among the access
// flags it is never to get a name.
int openUnnamed(int dir, const char* path, int access, mode_t permissions);
// True for an errno of openUnnamed by which the kernel or the directory's file system makes no
// unnamed files: a named file must do instead.
bool unnamedFilesRefused(int error);
// A new file at path that did not exist before: never one already there (EEXIST), nor made
// through a symbolic link at path.
int openNewFile(int dir, const char* path, int access, mode_t permissions);
// The same at the first path that nextPath gives, asked at most attempts times, that nothing
// has taken yet; path is the one the file got. EEXIST when all were taken.
int openNewFileAtFreePath(int dir, const std::function<std::string()>& nextPath, int attempts, int access,
                          mode_t permissions, std::string& path);

// Read-only as DOS sees a file: its owner may not write it.
inline bool isReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// The umask: read once while the run keeps what it learns (see lookup_cache.h), else at every
// call, as a test may change it. Forgotten as keepLookups forgets what the run learnt.
mode_t creationMask();
void forgetCreationMask();
// The permission bits mode takes under DOS attributes: read-only clears the write bits,
// otherwise the write bits that the umask allows come back.
mode_t modeWithAttributes(mode_t mode, uint16_t attributes);

}  // namespace platform
