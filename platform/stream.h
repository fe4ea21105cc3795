// Buffered streams over file handles, or over bytes in memory: the program's stream layer. A
// stream's buffer holds either read-ahead or pending output, never both; its logical position
// is what tell() gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace platform {

class Stream {
public:
    static constexpr std::size_t defaultBufferSize = 4096;

    Stream() = default;
    ~Stream();
    Stream(Stream&& other) noexcept;
    Stream& operator=(Stream&& other) noexcept;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Opens a DOS-form path; the stream is untouched on failure.
    static Status open(std::string_view dosPath, OpenMode mode, Stream& stream);
    // Takes over an open handle (closed with the stream unless it is a standard handle).
    void attach(Handle handle);
    // The same for a handle known to stand at position (one just opened stands at 0), which
    // spares asking the host.
    void attachAt(Handle handle, int64_t position);
    // The process's standard output: unbuffered on a terminal, fully buffered otherwise.
    static Stream& standardOutput();
    // Takes bytes in memory as the stream's file: reads, writes, seeks, the length and the
    // end set below work on them as on a file's contents, which grow when written past their
    // end, and no system call is made. They must outlive the stream, and hold all that was
    // written once the stream is flushed.
    void attachMemory(std::vector<uint8_t>& bytes);

    bool isOpen() const { return handle_ != noHandle || memory_ != nullptr; }
    bool isMemory() const { return memory_ != nullptr; }
    Handle handle() const { return handle_; }
    // 0 makes every write go out at once.
    void setBufferSize(std::size_t bytes);
    // For a file flushed to the disk once it is complete: the host is asked to start writing
    // it out after each `bytes` written, so that the flush waits for little. 0, as for every
    // file opened or attached, never asks.
    void setWriteBackStep(int64_t bytes) { writeBackStep_ = bytes; }
    // writeText turns CP866 texts into the host's charset on this stream.
    void setConvertsText(bool converts) { convertsText_ = converts; }

    // The next byte, or -1 at the end of the file or on a failed read (readFailed tells).
    int getByte() {
        if (readPos_ < readEnd_) return buffer_[readPos_++];
        return refillAndGet();
    }
    // Reads up to count bytes; fewer only at the end of the file or on a failed read.
    std::size_t read(void* destination, std::size_t count);
    bool readFailed() const { return readFailed_; }

    bool putByte(uint8_t b) {
        if (writing_ && pending_ < buffer_.size()) {
            buffer_[pending_++] = b;
            return true;
        }
        return write(&b, 1);
    }
    bool write(const void* source, std::size_t count);
    // The same as putByte for each byte in turn (the buffer written whenever a byte finds it
    // full), a buffer at a time.
    bool putBytes(const void* source, std::size_t count);
    // The program's own text: converted to the host's charset when the stream says so.
    bool writeText(std::string_view cp866);
    // Bytes of another file as output: count bytes of the file open as source from offset on,
    // copied in the kernel when the stream's output is next written out (a flush, a seek, a
    // close, or the buffer filling behind them). Copies that continue one another go over in
    // one call. Not for a stream in memory. False when the output pending before the copy
    // could not be written; the source must hold those bytes until they are copied.
    bool appendCopy(Handle source, int64_t offset, int64_t count);
    // Copies the bytes appendCopy queued now (the buffer's output stays pending), so that their
    // source may be closed; true when nothing is left queued.
    bool writeQueuedCopy();
    // Why the last failed write failed.
    Status writeStatus() const { return writeStatus_; }
    bool flush();

    // Output not yet written to the file can still be changed in the buffer: rewritePending
    // puts count bytes at position, only where that output lies wholly in the buffer, and
    // dropPendingFrom takes back all from position on, copies queued included (false, and
    // nothing changed, where any of it has been written).
    bool rewritePending(int64_t position, const void* source, std::size_t count);
    bool dropPendingFrom(int64_t position);

    int64_t tell() const;
    bool seek(int64_t position);
    bool seekBy(int64_t delta);
    // Length of the file (the stream's position is kept).
    int64_t size();

    // Puts the handle's file position where the stream's logical position is, with pending
    // output written and read-ahead dropped, so the handle can be used directly.
    bool syncFile();
    // Takes the handle's file position as the stream's position, its buffer empty.
    void reseat();

    // The file below the buffer, for a copy that bypasses it between syncFile and reseat: a
    // read of up to count bytes (the count read, 0 at the end, -1 when it failed), a write of
    // count bytes, and the end of the file set at its position.
    long readBelow(void* destination, std::size_t count);
    Status writeBelow(const void* source, std::size_t count, std::size_t& written);
    Status truncateBelow();

    // Flushes and closes; closing a closed stream does nothing.
    bool close();
    // Flushes and lets go of the file's handle without closing it, which is the caller's from
    // then on: noHandle (the file closed) when the flush fails or the stream is over memory.
    Handle detach();

private:
    int refillAndGet();
    bool switchToWriting();
    void release();
    int64_t seekBelow(int64_t offset, int whence);
    void countWritten(int64_t bytes);

    Handle handle_ = noHandle;
    bool ownsHandle_ = true;
    bool convertsText_ = false;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(defaultBufferSize);
    std::size_t readPos_ = 0;  // read-ahead: buffer_[readPos_ .. readEnd_)
    std::size_t readEnd_ = 0;
    bool writing_ = false;     // pending output: buffer_[0 .. pending_)
    std::size_t pending_ = 0;
    int64_t filePos_ = 0;      // the handle's position: after the read-ahead, before pending output
    bool readFailed_ = false;
    Status writeStatus_ = Status::ok;
    int64_t writeBackStep_ = 0;
    int64_t writtenSinceWriteBack_ = 0;
    // Output from another file, before the buffer's pending output: copyCount_ bytes of
    // copySource_ from copyOffset_ on.
    Handle copySource_ = noHandle;
    int64_t copyOffset_ = 0;
    int64_t copyCount_ = 0;
    std::vector<uint8_t>* memory_ = nullptr;  // the file's contents when the stream is in memory
    int64_t memoryPos_ = 0;                   // and its position there
};

}  // namespace platform
