/*
 * Points a handle at an unnamed temporary file while a duplicate keeps its old target. The first
 * read or the destructor puts that target back; later reads return the same bytes again.
 */
#include "tests/support/captured_handle.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/stream.h"

namespace testsupport {
namespace {

// What was written before the capture stays out of it, and what was written during it, in.
void flushEverything() {
    platform::writeHeldErrorText();
    platform::Stream::standardOutput().flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace

CapturedHandle::CapturedHandle(int handle) : handle_(handle) {
    flushEverything();
    file_ = std::tmpfile();
    saved_ = ::dup(handle_);
    if (file_ == nullptr || saved_ < 0 || ::dup2(::fileno(file_), handle_) < 0) std::abort();
}

CapturedHandle::~CapturedHandle() {
    release();
    std::fclose(file_);
}

std::string CapturedHandle::bytes() {
    release();
    std::rewind(file_);
    std::string bytes;
    // c stays an int so that a 0xFF byte is not taken for EOF.
    for (int c; (c = std::fgetc(file_)) != EOF;) bytes.push_back(static_cast<char>(c));
    return bytes;
}

std::string CapturedHandle::text() { return platform::fromHostText(bytes()).value_or("<no CP866 form>"); }

void CapturedHandle::release() {
    // A negative saved_ means the handle is already restored, so the destructor after bytes() does
    // nothing here.
    if (saved_ < 0) return;
    flushEverything();
    ::dup2(saved_, handle_);
    ::close(saved_);
    saved_ = -1;
}

}  // namespace testsupport
