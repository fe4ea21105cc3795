// The copy of a range of one file into another: copy_file_range where the kernel takes it
// (in one call for the whole range, and on file systems that share extents without moving
// a byte), pread and pwrite where it refuses.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/calls.h"
#include "platform/file.h"
#include "platform/file_internal.h"

namespace platform {

namespace {

// What the kernel says when it cannot copy between these two files (another file system on
// an older kernel, a file system or file type without it), as against a failed copy.
bool kernelCopyRefused(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ETXTBSY;
}

constexpr std::size_t plainCopyChunk = std::size_t{1} << 20;

Status copyByReadAndWrite(Handle source, int64_t sourceOffset, Handle destination, int64_t count, int64_t& copied) {
    std::vector<uint8_t> buffer(static_cast<std::size_t>(std::min<int64_t>(count, plainCopyChunk)));
    while (copied < count) {
        const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(count - copied, buffer.size()));
        const ssize_t got = ::pread(source, buffer.data(), want, static_cast<off_t>(sourceOffset + copied));
        if (got < 0 && errno == EINTR) {
            enterCall();
            continue;
        }
        if (got < 0) return Status::failed;
        if (got == 0) return Status::ok;  // the source ended
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(destination, buffer.data() + put, static_cast<std::size_t>(got - put));
            if (n < 0 && errno == EINTR) {
                enterCall();
                continue;
            }
            if (n < 0) return statusOfErrno(errno);
            if (n == 0) return Status::diskFull;
            put += n;
        }
        copied += got;
    }
    return Status::ok;
}

}  // namespace

Status copyFileRange(Handle source, int64_t sourceOffset, Handle destination, int64_t count, int64_t& copied) {
    copied = 0;
    if (Fault fault = enterCall(); fault != Fault::none) return faultStatus(fault);
    while (copied < count) {
        off_t from = static_cast<off_t>(sourceOffset + copied);
        const ssize_t n =
            ::copy_file_range(source, &from, destination, nullptr, static_cast<std::size_t>(count - copied), 0);
        if (n > 0) {
            copied += n;
            continue;
        }
        // The source ended, or is one that the kernel copies nothing of (a file of a virtual
        // file system that gives no length): the plain copy tells which.
        if (n == 0) return copyByReadAndWrite(source, sourceOffset, destination, count, copied);
        const int error = errno;
        if (error == EINTR) {
            enterCall();
            continue;
        }
        if (kernelCopyRefused(error))
            return copyByReadAndWrite(source, sourceOffset, destination, count, copied);
        return error == EIO ? Status::failed : statusOfErrno(error);
    }
    return Status::ok;
}

}  // namespace platform
