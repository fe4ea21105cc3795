// Captures what the code under test writes to a standard handle (1 or 2) into a string.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "platform/stream.h"

class CapturedHandle {
public:
    explicit CapturedHandle(int handle) : handle_(handle) {
        platform::Stream::standardOutput().flush();
        file_ = std::tmpfile();
        saved_ = ::dup(handle_);
        ::dup2(::fileno(file_), handle_);
    }
    ~CapturedHandle() { release(); }

    // Everything written so far, back in CP866 whatever the locale; the capture ends.
    std::string text() {
        release();
        std::string bytes;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) bytes += static_cast<char>(c);
        return platform::fromHostText(bytes).value_or("<no CP866 form>");
    }

private:
    void release() {
        if (saved_ < 0) return;
        platform::Stream::standardOutput().flush();
        ::dup2(saved_, handle_);
        ::close(saved_);
        saved_ = -1;
    }

    int handle_;
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};
