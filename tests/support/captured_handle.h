// Catches what the code under test writes to a standard handle (1 or 2) in a temporary file.
#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

class CapturedHandle {
public:
    explicit CapturedHandle(int handle);
    ~CapturedHandle();
    CapturedHandle(const CapturedHandle&) = delete;
    CapturedHandle& operator=(const CapturedHandle&) = delete;

    // Everything written so far, as it reached the handle; the capture ends.
    std::string bytes();
    // The same back in CP866 whatever the locale, or "<no CP866 form>"; the capture ends.
    std::string text();

private:
    void release();

    int handle_;
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

}  // namespace testsupport
