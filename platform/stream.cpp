#include "platform/stream.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/codepage.h"

namespace platform {

Stream::~Stream() { close(); }

Stream::Stream(Stream&& other) noexcept { *this = std::move(other); }

Stream& Stream::operator=(Stream&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, noHandle);
        ownsHandle_ = other.ownsHandle_;
        convertsText_ = other.convertsText_;
        buffer_ = std::move(other.buffer_);
        other.buffer_.assign(defaultBufferSize, 0);
        readPos_ = std::exchange(other.readPos_, 0);
        readEnd_ = std::exchange(other.readEnd_, 0);
        writing_ = std::exchange(other.writing_, false);
        pending_ = std::exchange(other.pending_, 0);
        filePos_ = std::exchange(other.filePos_, 0);
        readFailed_ = std::exchange(other.readFailed_, false);
        writeStatus_ = std::exchange(other.writeStatus_, Status::ok);
    }
    return *this;
}

Status Stream::open(std::string_view dosPath, OpenMode mode, Stream& stream) {
    Handle handle = noHandle;
    const Status status = openFile(dosPath, mode, handle);
    if (status == Status::ok) {
        stream.close();
        stream.attach(handle);
    }
    return status;
}

void Stream::attach(Handle handle) {
    handle_ = handle;
    ownsHandle_ = handle > STDERR_FILENO;
    readPos_ = readEnd_ = pending_ = 0;
    writing_ = false;
    readFailed_ = false;
    writeStatus_ = Status::ok;
    const int64_t here = ::lseek(handle, 0, SEEK_CUR);
    filePos_ = here < 0 ? 0 : here;
}

Stream& Stream::standardOutput() {
    static Stream out = [] {
        Stream s;
        s.attach(STDOUT_FILENO);
        s.setConvertsText(true);
        if (::isatty(STDOUT_FILENO)) s.setBufferSize(0);
        return s;
    }();
    return out;
}

void Stream::setBufferSize(std::size_t bytes) {
    flush();
    if (readPos_ < readEnd_) {  // drop read-ahead: the handle goes back to the logical position
        const int64_t here = tell();
        if (seekFile(handle_, here, SEEK_SET) >= 0) filePos_ = here;
    }
    buffer_.assign(bytes, 0);
    readPos_ = readEnd_ = 0;
}

int Stream::refillAndGet() {
    if (writing_ && !flush()) return -1;
    writing_ = false;
    if (buffer_.empty()) {
        uint8_t b = 0;
        const long n = readFile(handle_, &b, 1);
        if (n < 0) readFailed_ = true;
        if (n <= 0) return -1;
        ++filePos_;
        return b;
    }
    const long n = readFile(handle_, buffer_.data(), buffer_.size());
    if (n < 0) readFailed_ = true;
    if (n <= 0) {
        readPos_ = readEnd_ = 0;
        return -1;
    }
    filePos_ += n;
    readPos_ = 1;
    readEnd_ = static_cast<std::size_t>(n);
    return buffer_[0];
}

std::size_t Stream::read(void* destination, std::size_t count) {
    if (writing_ && !flush()) return 0;
    writing_ = false;
    auto* out = static_cast<uint8_t*>(destination);
    std::size_t done = 0;
    const std::size_t buffered = std::min(count, readEnd_ - readPos_);
    if (buffered > 0) std::memcpy(out, buffer_.data() + readPos_, buffered);  // out may be null for 0
    readPos_ += buffered;
    done += buffered;
    while (done < count) {
        if (count - done >= buffer_.size()) {  // large reads bypass the buffer
            const long n = readFile(handle_, out + done, count - done);
            if (n < 0) readFailed_ = true;
            if (n <= 0) break;
            filePos_ += n;
            done += static_cast<std::size_t>(n);
            continue;
        }
        const int b = refillAndGet();
        if (b < 0) break;
        out[done++] = static_cast<uint8_t>(b);
        const std::size_t more = std::min(count - done, readEnd_ - readPos_);
        std::memcpy(out + done, buffer_.data() + readPos_, more);
        readPos_ += more;
        done += more;
    }
    return done;
}

bool Stream::switchToWriting() {
    if (writing_) return true;
    if (readPos_ < readEnd_) {  // drop read-ahead: the handle goes back to the logical position
        const int64_t here = tell();
        if (seekFile(handle_, here, SEEK_SET) < 0) return false;
        filePos_ = here;
    }
    readPos_ = readEnd_ = 0;
    writing_ = true;
    pending_ = 0;
    return true;
}

bool Stream::write(const void* source, std::size_t count) {
    if (!switchToWriting()) {
        writeStatus_ = Status::failed;
        return false;
    }
    const auto* in = static_cast<const uint8_t*>(source);
    if (pending_ + count <= buffer_.size()) {
        std::memcpy(buffer_.data() + pending_, in, count);
        pending_ += count;
        return true;
    }
    if (!flush()) return false;
    writing_ = true;
    if (count < buffer_.size()) {
        std::memcpy(buffer_.data(), in, count);
        pending_ = count;
        return true;
    }
    std::size_t written = 0;
    const Status status = writeFile(handle_, in, count, written);
    filePos_ += static_cast<int64_t>(written);
    if (status != Status::ok) {
        writeStatus_ = status;
        return false;
    }
    return true;
}

bool Stream::writeText(std::string_view cp866) {
    if (convertsText_ && hostIsUtf8()) {
        const std::string host = cp866ToUtf8(cp866);
        return write(host.data(), host.size());
    }
    return write(cp866.data(), cp866.size());
}

bool Stream::flush() {
    if (!writing_ || pending_ == 0) return true;
    std::size_t written = 0;
    const Status status = writeFile(handle_, buffer_.data(), pending_, written);
    filePos_ += static_cast<int64_t>(written);
    pending_ = 0;
    if (status != Status::ok) {
        writeStatus_ = status;
        return false;
    }
    return true;
}

int64_t Stream::tell() const {
    if (writing_) return filePos_ + static_cast<int64_t>(pending_);
    return filePos_ - static_cast<int64_t>(readEnd_ - readPos_);
}

bool Stream::seek(int64_t position) {
    if (!flush()) return false;
    writing_ = false;
    // A target inside the read-ahead needs no system call.
    const int64_t bufferStart = filePos_ - static_cast<int64_t>(readEnd_);
    if (readEnd_ > 0 && position >= bufferStart && position <= filePos_) {
        readPos_ = static_cast<std::size_t>(position - bufferStart);
        return true;
    }
    const int64_t result = seekFile(handle_, position, SEEK_SET);
    readPos_ = readEnd_ = 0;
    if (result < 0) return false;
    filePos_ = result;
    return true;
}

bool Stream::seekBy(int64_t delta) { return seek(tell() + delta); }

int64_t Stream::size() {
    if (!flush()) return -1;
    const int64_t end = seekFile(handle_, 0, SEEK_END);
    // A position that could not be restored is a failure too: the next read would start at
    // the end of the file.
    if (seekFile(handle_, filePos_, SEEK_SET) < 0) return -1;
    return end;
}

bool Stream::syncFile() {
    if (!flush()) return false;
    const int64_t here = tell();
    readPos_ = readEnd_ = 0;
    writing_ = false;
    if (seekFile(handle_, here, SEEK_SET) < 0) return false;
    filePos_ = here;
    return true;
}

void Stream::reseat() {
    readPos_ = readEnd_ = pending_ = 0;
    writing_ = false;
    const int64_t here = seekFile(handle_, 0, SEEK_CUR);
    filePos_ = here < 0 ? 0 : here;
}

bool Stream::close() {
    if (handle_ == noHandle) return true;
    bool ok = flush();
    if (ownsHandle_) ok = closeFile(handle_) == Status::ok && ok;
    handle_ = noHandle;
    readPos_ = readEnd_ = pending_ = 0;
    writing_ = false;
    return ok;
}

}  // namespace platform
