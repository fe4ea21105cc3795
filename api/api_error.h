// The library's failures inside api/: thrown as ApiError, turned into the caller's zrv_error
// record at the boundary (zrv.cpp), where everything else thrown is caught too.
#pragma once

#include <cstdint>
#include <string>

#include "include/zrv.h"

struct ApiError {
    int code = ZRV_ERR_INTERNAL;
    int sysErrno = 0;
    int fatalError = 0;  // the program's number for the same failure
    int64_t offset = -1;
    std::string subject;
};

// Throws the failure, with the host's errno where the code is one that has it.
[[noreturn]] void failWith(int code, const std::string& subject, int64_t offset = -1);
// Fills error (when given) and gives -1.
int recordError(const ApiError& failure, zrv_error* error);
void clearError(zrv_error* error);
