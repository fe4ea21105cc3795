/*
 * Buffers reads and writes in one byte vector above a file handle or a vector in memory; the
 * functions named Below act on whichever is attached. filePos_ follows the position down there,
 * and tell derives the logical one from it: minus unread bytes when reading, plus queued copy and
 * pending bytes when writing. Reads refill a used-up buffer, while writes collect until flush,
 * which sends the queued copy first and then the buffer. Turning to reading flushes, and turning
 * to writing seeks back over the read-ahead.
 */
#include "platform/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/calls.h"
#include "platform/codepage.h"

namespace platform {

namespace {

// The close of a stream's destructor or move, which nothing may leave by a throw.
void closeHoldingBreak(Stream& stream) {
    const HeldBreak held;
    stream.close();
}

}  // namespace

Stream::~Stream() { closeHoldingBreak(*this); }

Stream::Stream(Stream&& other) noexcept { *this = std::move(other); }

// The stream's own output is flushed and its owned handle closed first, with the result dropped.
// copyCount_ is zeroed in other, so that only one stream carries out a queued copy.
Stream& Stream::operator=(Stream&& other) noexcept {
    if (this != &other) {
        closeHoldingBreak(*this);
        handle_ = std::exchange(other.handle_, noHandle);
        ownsHandle_ = other.ownsHandle_;
        convertsText_ = other.convertsText_;
        buffer_ = std::move(other.buffer_);
        // A moved-from vector may be empty, and an empty buffer means an unbuffered stream, so
        // other gets a fresh one and can be attached again.
        other.buffer_.assign(defaultBufferSize, 0);
        readPos_ = std::exchange(other.readPos_, 0);
        readEnd_ = std::exchange(other.readEnd_, 0);
        writing_ = std::exchange(other.writing_, false);
        pending_ = std::exchange(other.pending_, 0);
        filePos_ = std::exchange(other.filePos_, 0);
        readFailed_ = std::exchange(other.readFailed_, false);
        writeStatus_ = std::exchange(other.writeStatus_, Status::ok);
        writeBackStep_ = std::exchange(other.writeBackStep_, 0);
        writtenSinceWriteBack_ = std::exchange(other.writtenSinceWriteBack_, 0);
        copySource_ = std::exchange(other.copySource_, noHandle);
        copyOffset_ = std::exchange(other.copyOffset_, 0);
        copyCount_ = std::exchange(other.copyCount_, 0);
        memory_ = std::exchange(other.memory_, nullptr);
        memoryPos_ = std::exchange(other.memoryPos_, 0);
    }
    return *this;
}

Status Stream::open(std::string_view dosPath, OpenMode mode, Stream& stream) {
    Handle handle = noHandle;
    const Status status = openFile(dosPath, mode, handle);
    if (status == Status::ok) {
        stream.close();
        stream.attachAt(handle, 0);
    }
    return status;
}

void Stream::attach(Handle handle) {
    const int64_t here = ::lseek(handle, 0, SEEK_CUR);
    attachAt(handle, here < 0 ? 0 : here);
}

// Resets the state without flushing or closing, so whatever was attached has to be closed before.
// Buffer size and text conversion stay as set. Descriptors 0 to 2 are not owned, and close leaves
// them open.
void Stream::attachAt(Handle handle, int64_t position) {
    memory_ = nullptr;
    handle_ = handle;
    ownsHandle_ = handle > STDERR_FILENO;
    readPos_ = readEnd_ = pending_ = 0;
    writing_ = false;
    readFailed_ = false;
    writeStatus_ = Status::ok;
    writeBackStep_ = writtenSinceWriteBack_ = 0;
    copyCount_ = 0;
    filePos_ = position;
}

void Stream::attachMemory(std::vector<uint8_t>& bytes) {
    // Pending output goes to the former target while handle_ or memory_ still names it. The new
    // position is 0, so writes replace existing bytes before the vector grows.
    close();
    memory_ = &bytes;
    memoryPos_ = 0;
    ownsHandle_ = false;
    readPos_ = readEnd_ = pending_ = 0;
    writing_ = false;
    filePos_ = 0;
    readFailed_ = false;
    writeStatus_ = Status::ok;
}

long Stream::readBelow(void* destination, std::size_t count) {
    if (!memory_) return readFile(handle_, destination, count);
    const int64_t size = static_cast<int64_t>(memory_->size());
    const std::size_t n = memoryPos_ < size ? std::min(count, static_cast<std::size_t>(size - memoryPos_)) : 0;
    if (n > 0) std::memcpy(destination, memory_->data() + memoryPos_, n);
    memoryPos_ += static_cast<int64_t>(n);
    return static_cast<long>(n);
}

void Stream::countWritten(int64_t bytes) {
    writtenSinceWriteBack_ += bytes;
    // The count restarts at 0 with no remainder carried: with a step of 1000, two writes of 600
    // lead to one call at 1200, and the next comes after another 1000 or more.
    if (writeBackStep_ > 0 && writtenSinceWriteBack_ >= writeBackStep_) {
        startWriteBack(handle_);
        writtenSinceWriteBack_ = 0;
    }
}

Status Stream::writeBelow(const void* source, std::size_t count, std::size_t& written) {
    written = 0;
    if (!memory_) {
        const Status status = writeFile(handle_, source, count, written);
        countWritten(static_cast<int64_t>(written));
        return status;
    }
    // When memoryPos_ lies past the end, resize fills the gap with zeros: 10 bytes held, position
    // 15 and 5 bytes written make 20 bytes, of which 10 to 14 are zero.
    const std::size_t end = static_cast<std::size_t>(memoryPos_) + count;
    if (end > memory_->size()) memory_->resize(end);
    if (count > 0) std::memcpy(memory_->data() + memoryPos_, source, count);
    memoryPos_ = static_cast<int64_t>(end);
    written = count;
    return Status::ok;
}

int64_t Stream::seekBelow(int64_t offset, int whence) {
    if (!memory_) return seekFile(handle_, offset, whence);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? memoryPos_ : static_cast<int64_t>(memory_->size());
    if (base + offset < 0) return -1;
    memoryPos_ = base + offset;
    return memoryPos_;
}

Status Stream::truncateBelow() {
    if (!memory_) return truncateAtPosition(handle_);
    if (static_cast<std::size_t>(memoryPos_) < memory_->size()) memory_->resize(static_cast<std::size_t>(memoryPos_));
    return Status::ok;
}

Stream& Stream::standardOutput() {
    // Built on the first call and destroyed at normal process exit, where the destructor flushes
    // what is pending; descriptor 1 is not owned and stays open.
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
        if (seekBelow(here, SEEK_SET) >= 0) filePos_ = here;
    }
    buffer_.assign(bytes, 0);
    readPos_ = readEnd_ = 0;
}

int Stream::refillAndGet() {
    if (writing_ && !flush()) return -1;
    writing_ = false;
    if (buffer_.empty()) {
        uint8_t b = 0;
        const long n = readBelow(&b, 1);
        if (n < 0) readFailed_ = true;
        if (n <= 0) return -1;
        ++filePos_;
        return b;
    }
    const long n = readBelow(buffer_.data(), buffer_.size());
    if (n < 0) readFailed_ = true;
    if (n <= 0) {
        readPos_ = readEnd_ = 0;
        return -1;
    }
    filePos_ += n;
    // The first byte is returned here, so reading goes on at index 1. After a refill of 4096 bytes
    // from position 0, filePos_ is 4096 and tell gives 4096 - 4095 = 1.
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
        // An empty buffer makes this true for every request. With 4096 bytes of buffer, a request
        // for 10000 is read straight into the destination; if 8000 arrive, the last 2000 come
        // through refillAndGet.
        if (count - done >= buffer_.size()) {  // large reads bypass the buffer
            // What the buffer holds then lies behind the bytes read: a seek must not find it.
            readPos_ = readEnd_ = 0;
            const long n = readBelow(out + done, count - done);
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
        if (seekBelow(here, SEEK_SET) < 0) return false;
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
    // Output that exactly fills the buffer stays pending. With 4000 of 4096 bytes pending, 200
    // more first send out the 4000 and then start the buffer anew, while 5000 go past the buffer
    // after that flush.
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
    const Status status = writeBelow(in, count, written);
    filePos_ += static_cast<int64_t>(written);
    if (status != Status::ok) {
        writeStatus_ = status;
        return false;
    }
    return true;
}

bool Stream::putBytes(const void* source, std::size_t count) {
    const auto* in = static_cast<const uint8_t*>(source);
    while (count > 0) {
        // write switches the mode or empties a full buffer, and gets one byte so that the buffer
        // is filled to the brim each time: with 4000 of 4096 pending, 200 bytes go in as 96, then
        // 1 with the flush, then 103.
        if (!writing_ || pending_ == buffer_.size()) {
            if (!write(in, 1)) return false;
            ++in;
            --count;
            continue;
        }
        const std::size_t n = std::min(count, buffer_.size() - pending_);
        std::memcpy(buffer_.data() + pending_, in, n);
        pending_ += n;
        in += n;
        count -= n;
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

bool Stream::appendCopy(Handle source, int64_t offset, int64_t count) {
    if (!switchToWriting()) return false;
    // Only one copy can be queued, and it precedes the buffer's bytes. A further copy is merged
    // when nothing is pending behind the first and it starts where that one ends; otherwise flush
    // clears the way.
    if (copyCount_ > 0 && pending_ == 0 && source == copySource_ && offset == copyOffset_ + copyCount_) {
        copyCount_ += count;
        return true;
    }
    if (!flush()) return false;
    writing_ = true;
    copySource_ = source;
    copyOffset_ = offset;
    copyCount_ = count;
    return true;
}

bool Stream::writeQueuedCopy() {
    if (copyCount_ == 0) return true;
    int64_t copied = 0;
    const Status status = copyFileRange(copySource_, copyOffset_, handle_, copyCount_, copied);
    filePos_ += copied;
    countWritten(copied);
    // A source that ended early gives ok with too few bytes, which counts as failed: the output
    // would lack bytes that tell has already counted.
    const bool complete = status == Status::ok && copied == copyCount_;
    copyCount_ = 0;
    if (!complete) writeStatus_ = status == Status::ok ? Status::failed : status;
    return complete;
}

bool Stream::flush() {
    if (!writeQueuedCopy()) {
        // The buffer's bytes belong behind the copied ones and would land at the wrong offset, so
        // they are dropped.
        pending_ = 0;
        return false;
    }
    if (!writing_ || pending_ == 0) return true;
    std::size_t written = 0;
    const Status status = writeBelow(buffer_.data(), pending_, written);
    filePos_ += static_cast<int64_t>(written);
    // Cleared even when the write failed: nothing is retried, a second flush returns true, and
    // writeStatus_ keeps the reason.
    pending_ = 0;
    if (status != Status::ok) {
        writeStatus_ = status;
        return false;
    }
    return true;
}

bool Stream::rewritePending(int64_t position, const void* source, std::size_t count) {
    // With filePos_ 1000, 500 bytes queued and 100 pending, the buffer stands for 1500 to 1600, so
    // position 1550 is index 50.
    const int64_t bufferStart = filePos_ + copyCount_;
    if (!writing_ || position < bufferStart || position + static_cast<int64_t>(count) > tell()) return false;
    if (count > 0) std::memcpy(buffer_.data() + (position - bufferStart), source, count);
    return true;
}

bool Stream::dropPendingFrom(int64_t position) {
    if (!writing_ || position < filePos_ || position > tell()) return false;
    const int64_t bufferStart = filePos_ + copyCount_;
    // With filePos_ 1000, 500 queued and 100 pending, position 1200 cuts the copy to 200 bytes and
    // empties the buffer, while 1550 keeps the copy and 50 pending bytes.
    if (position < bufferStart) {
        copyCount_ = position - filePos_;
        pending_ = 0;
    } else {
        pending_ = static_cast<std::size_t>(position - bufferStart);
    }
    return true;
}

int64_t Stream::tell() const {
    if (writing_) return filePos_ + copyCount_ + static_cast<int64_t>(pending_);
    return filePos_ - static_cast<int64_t>(readEnd_ - readPos_);
}

bool Stream::seek(int64_t position) {
    if (!flush()) return false;
    writing_ = false;
    // A target inside the read-ahead, or where the file already stands, needs no system call.
    const int64_t bufferStart = filePos_ - static_cast<int64_t>(readEnd_);
    // A full buffer of 4096 bytes ending at filePos_ 8192 covers 4096 to 8192, so a seek to 5000
    // only sets readPos_ to 904. After writing, readEnd_ is 0 and only filePos_ itself matches.
    if (position >= bufferStart && position <= filePos_) {
        readPos_ = static_cast<std::size_t>(position - bufferStart);
        return true;
    }
    const int64_t result = seekBelow(position, SEEK_SET);
    readPos_ = readEnd_ = 0;
    if (result < 0) return false;
    filePos_ = result;
    return true;
}

bool Stream::seekBy(int64_t delta) { return seek(tell() + delta); }

int64_t Stream::size() {
    if (!flush()) return -1;
    if (memory_) return static_cast<int64_t>(memory_->size());
    int64_t length = 0;
    const Status known = regularFileLength(handle_, length);
    if (known == Status::ok) return length;
    if (known != Status::notFound) return -1;
    // Anything else is asked where its end is, and put back.
    const int64_t end = seekBelow(0, SEEK_END);
    // A position that could not be restored is a failure too: the next read would start at
    // the end of the file.
    if (seekBelow(filePos_, SEEK_SET) < 0) return -1;
    return end;
}

bool Stream::syncFile() {
    if (!flush()) return false;
    // Taken before the read-ahead is dropped, since tell subtracts the unread bytes.
    const int64_t here = tell();
    const bool aheadOfFile = readPos_ < readEnd_;
    readPos_ = readEnd_ = 0;
    writing_ = false;
    if (!aheadOfFile) return true;  // the file stands where the stream does
    if (seekBelow(here, SEEK_SET) < 0) return false;
    filePos_ = here;
    return true;
}

// Anything still pending is discarded, so syncFile must have run before the handle was used
// directly.
void Stream::reseat() {
    readPos_ = readEnd_ = pending_ = 0;
    writing_ = false;
    const int64_t here = seekBelow(0, SEEK_CUR);
    filePos_ = here < 0 ? 0 : here;
}

bool Stream::close() {
    if (!isOpen()) return true;
    bool ok = flush();
    // closeFile stands first in the condition so that it runs even after a failed flush.
    if (ownsHandle_ && handle_ != noHandle) ok = closeFile(handle_) == Status::ok && ok;
    handle_ = noHandle;
    memory_ = nullptr;
    readPos_ = readEnd_ = pending_ = 0;
    writing_ = false;
    return ok;
}

Handle Stream::detach() {
    if (memory_ || !flush()) {
        close();
        return noHandle;
    }
    const Handle handle = handle_;
    // Giving up ownership makes the close below leave the handle open and only reset the stream.
    ownsHandle_ = false;
    close();
    return handle;
}

}  // namespace platform
