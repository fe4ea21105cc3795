// A second opening of an open file, through the kernel's view of the process's descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_internal.h"
#include "platform/helper_files.h"

namespace platform {

Status reopenForReading(Handle handle, Handle& reopened) {
    reopened = noHandle;
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    struct stat before {};
    if (::fstat(handle, &before) != 0) return statusOfErrno(errno);
    const std::string path = "/proc/self/fd/" + std::to_string(handle);
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return statusOfErrno(errno);
    // The name may by now stand for another file (the descriptor's link names a path that
    // can have been replaced): only the very file it was open on will do.
    struct stat after {};
    if (::fstat(fd, &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino) {
        ::close(fd);
        errno = ESTALE;
        return Status::failed;
    }
    reopened = fd;
    return Status::ok;
}

}  // namespace platform
