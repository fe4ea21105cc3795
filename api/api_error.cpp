/*
 * Carries a failure from the place that finds it to the caller's record: failWith packs the code,
 * the host's error number and a subject into an ApiError and throws it, and recordError copies a
 * caught one into a zrv_error and builds its message. clearError puts the same record into its
 * no-failure state, where the offset is -1 because 0 is a real position.
 */
#include "api/api_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/messages.h"

namespace {

// The program's FatalError for the same failure, where it has one.
int fatalErrorOf(int code) {
    switch (code) {
    case ZRV_ERR_OPEN: return errArchiveNotFound;
    case ZRV_ERR_READ: return errCannotRead;
    case ZRV_ERR_NOT_ARCHIVE: return errFileNotFound;
    default: return 0;
    }
}

}  // namespace

void failWith(int code, const std::string& subject, int64_t offset) {
    ApiError failure;
    failure.code = code;
    // errno is read before anything else here can change it. For other codes it may be left over
    // from an unrelated call, so 0 is stored.
    failure.sysErrno = code == ZRV_ERR_OPEN || code == ZRV_ERR_READ ? errno : 0;
    failure.fatalError = fatalErrorOf(code);
    failure.offset = offset;
    failure.subject = subject;
    throw failure;
}

int recordError(const ApiError& failure, zrv_error* error) {
    if (!error) return -1;
    error->code = failure.code;
    error->sys_errno = failure.sysErrno;
    error->fatal_error = failure.fatalError;
    error->offset = failure.offset;
    std::snprintf(error->subject, sizeof error->subject, "%s", failure.subject.c_str());
    const char* what = zrv_code_text(failure.code);
    const char* quoted = failure.subject.empty() ? "" : " : '";
    const char* closing = failure.subject.empty() ? "" : "'";
    // The host's error text goes before the offset, and a failure that has both prints only the
    // text. With subject A and offset 10 alone, the message ends in " : 'A' at offset 10".
    if (failure.sysErrno != 0)
        std::snprintf(error->message, sizeof error->message, "%s%s%s%s (%s)", what, quoted, failure.subject.c_str(),
                      closing, std::strerror(failure.sysErrno));
    else if (failure.offset >= 0)
        std::snprintf(error->message, sizeof error->message, "%s%s%s%s at offset %lld", what, quoted,
                      failure.subject.c_str(), closing, static_cast<long long>(failure.offset));
    else
        std::snprintf(error->message, sizeof error->message, "%s%s%s%s", what, quoted, failure.subject.c_str(), closing);
    return -1;
}

void clearError(zrv_error* error) {
    if (!error) return;
    error->code = ZRV_OK;
    error->sys_errno = 0;
    error->fatal_error = 0;
    error->offset = -1;
    error->subject[0] = '\0';
    error->message[0] = '\0';
}
