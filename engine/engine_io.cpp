#include "engine/engine_io.h"

#include <algorithm>

#include "core/messages.h"
#include "core/records.h"
#include "engine/crc.h"
#include "engine/engine_io_internal.h"
#include "platform/console.h"
#include "platform/file.h"

EngineIoRecord EngineIo;
ProgressMeterRecord ProgressMeter;
OutputBlockRecord OutputBlock;
InputBlockRecord InputBlock;
ProgressMarkWriter progressMarkWriter = platform::writeErrorByte;

namespace {

// copyWithCrc moves its data through here, below both streams' buffers.
constexpr uint32_t plainCopyChunk = 40960;
uint8_t copyBuffer[plainCopyChunk];

[[noreturn]] void failRead() { fatalError(errCannotRead, FileState.readingName); }
[[noreturn]] void failWrite() { fatalError(errCannotWrite, FileState.writingName); }

void writeToOutput(const uint8_t* bytes, std::size_t count) {
    if (!EngineIo.output->write(bytes, count)) failWrite();
}

}  // namespace

void tick() {
    const uint32_t old = ProgressMeter.blocksDone;
    ProgressMeter.blocksDone = old + 1;
    if (old < ProgressMeter.nextMark) return;
    progressMarkWriter(ProgressMark);
    const uint64_t blocks = ProgressMeter.blockCount;
    if (blocks <= 64) {
        ProgressMeter.nextMark = old + 1;
        return;
    }
    // The mark after the one for block `old` is due at the first block of the next 64th of
    // the member: mark k falls on block floor(k * blocks / 64).
    const uint64_t marksSoFar = (uint64_t{old} * 64 + blocks - 1) / blocks;
    ProgressMeter.nextMark = static_cast<uint32_t>((marksSoFar + 1) * blocks / 64);
}

void crcBlock(const uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    tick();
    EngineIo.crc = crcUpdate(EngineIo.crc, bytes, count);
}

void resetInput() {
    InputBlock.pos = InputBlock.end = 0;
    InputBlock.ended = false;
}

int readInputByte() { return takeInputByte(); }

int readInputByteSlow() {
    InputBlockRecord& in = InputBlock;
    if (in.ended) return -1;
    const std::size_t n = EngineIo.input->read(in.bytes, blockSize);
    if (EngineIo.input->readFailed()) failRead();
    // A stream reads short only where the file ended.
    in.ended = n < blockSize;
    in.pos = in.end = 0;
    if (n == 0) return -1;
    crcBlock(in.bytes, n);
    EngineIo.frozenSize += static_cast<uint32_t>(n);
    in.end = static_cast<uint32_t>(n);
    in.pos = 1;
    return in.bytes[0];
}

void writeOutputByte(uint8_t b) { putOutputByte(b); }

void writeOutputByteSlow(uint8_t b) {
    OutputBlockRecord& out = OutputBlock;
    if (!out.started) {
        // A terminal on standard output gets each byte as it comes, without blocks or ticks.
        out.started = true;
        out.console = EngineIo.output == &platform::Stream::standardOutput() &&
                      platform::isConsole(EngineIo.output->handle());
        out.count = 0;
        out.limit = out.console ? 0 : blockSize;
    }
    if (out.console) {
        if (!CommandLine.testOnly && !EngineIo.output->putByte(b)) failWrite();
        EngineIo.crc = crcUpdate(EngineIo.crc, &b, 1);
        return;
    }
    if (out.count == blockSize) {
        crcBlock(out.bytes, blockSize);
        if (!CommandLine.testOnly) writeToOutput(out.bytes, blockSize);
        out.count = 0;
    }
    out.bytes[out.count++] = b;
}

void finishOutput() {
    OutputBlockRecord& out = OutputBlock;
    if (!out.console && out.count > 0) {
        crcBlock(out.bytes, out.count);
        // The stream takes the rest; the caller flushes it when the member is done.
        if (!CommandLine.testOnly) writeToOutput(out.bytes, out.count);
    }
    out.count = 0;
    out.limit = 0;
    out.started = false;
    out.console = false;
}

void copyWithCrc(platform::Stream& source, platform::Stream& destination, uint32_t count) {
    EngineIo.crc = 0;
    if (count == 0) return;
    // The copy works on the handles directly, so both files must stand at their streams'
    // logical positions. A pipe or device cannot seek, and needs not.
    if (!destination.flush()) failWrite();
    destination.syncFile();
    source.syncFile();
    const uint32_t chunk = EngineIo.crcCopy ? blockSize : plainCopyChunk;
    const bool toStandardOutput = destination.handle() == platform::Stream::standardOutput().handle();
    while (count > 0) {
        const uint32_t k = std::min(chunk, count);
        uint32_t got = 0;
        while (got < k) {
            const long n = platform::readFile(source.handle(), copyBuffer + got, k - got);
            if (n < 0) failRead();
            if (n == 0) break;
            got += static_cast<uint32_t>(n);
        }
        if (got < k) failRead();
        if (!CommandLine.testOnly) {
            std::size_t written = 0;
            const platform::Status status = platform::writeFile(destination.handle(), copyBuffer, k, written);
            // Standard output may take fewer bytes than offered (a device that ran out of room).
            const bool shortWriteAccepted = toStandardOutput && status == platform::Status::diskFull;
            if (status != platform::Status::ok && !shortWriteAccepted) failWrite();
        }
        count -= k;
        if (EngineIo.crcCopy) crcBlock(copyBuffer, k);
    }
    // Whatever lay beyond the copied data is cut off (stored data over longer packed data).
    if (platform::truncateAtPosition(destination.handle()) != platform::Status::ok) failWrite();
    source.reseat();
    destination.reseat();
}
