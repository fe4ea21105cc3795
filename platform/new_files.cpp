/*
 * Thin openat wrappers that create files relative to an open directory, either without a name or
 * under a name that must not exist yet, and a loop that tries candidate names until one is free.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_internal.h"

namespace platform {

int openUnnamed(int dir, const char* path, int access, mode_t permissions) {
    return ::openat(dir, path, O_TMPFILE | access | O_CLOEXEC, permissions);
}

bool unnamedFilesRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

int openNewFile(int dir, const char* path, int access, mode_t permissions) {
    return ::openat(dir, path, O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | access, permissions);
}

int openNewFileAtFreePath(int dir, const std::function<std::string()>& nextPath, int attempts, int access,
                          mode_t permissions, std::string& path) {
    // With zero attempts the loop body never runs, and the caller still finds EEXIST beside the
    // -1.
    errno = EEXIST;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        path = nextPath();
        const int fd = openNewFile(dir, path.c_str(), access, permissions);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace platform
