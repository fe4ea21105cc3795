#include "engine/engine_io.h"

#include <algorithm>

#include "core/messages.h"
#include "engine/coder_context.h"
#include "engine/crc.h"
#include "engine/engine_io_internal.h"
#include "platform/console.h"

namespace {

void writeToOutput(CoderContext& coder, const uint8_t* bytes, std::size_t count) {
    if (!writeHeldBlocks(coder, *coder.EngineIo.output, bytes, count)) failCoder(coder, errCannotWrite);
}

}  // namespace

namespace {

void drawMark(CoderContext& coder) {
    if (coder.markWriter) coder.markWriter(ProgressMark);
}

}  // namespace

void holdMarks(CoderContext& coder) {
    coder.markHold = MarkHoldRecord{};
    coder.markHold.on = true;
}

namespace {

// Draws the held marks of the blocks that begin within the first accepted bytes of the write
// that followed them.
void releaseMarks(CoderContext& coder, uint64_t accepted) {
    MarkHoldRecord& hold = coder.markHold;
    for (uint32_t k = 0; k < hold.ticks; ++k)
        if ((hold.due >> k & 1) && uint64_t{k} * blockSize <= accepted) drawMark(coder);
    hold.ticks = 0;
    hold.due = 0;
}

}  // namespace

bool writeHeldBlocks(CoderContext& coder, platform::Stream& output, const uint8_t* bytes, std::size_t count) {
    const int64_t start = output.tell();
    const bool written = output.write(bytes, count);
    releaseMarks(coder, written ? count : static_cast<uint64_t>(std::max<int64_t>(output.tell() - start, 0)));
    return written;
}

void endMarkHold(CoderContext& coder) {
    releaseMarks(coder, ~uint64_t{0});
    coder.markHold.on = false;
}

void tick(CoderContext& coder) {
    ProgressMeterRecord& meter = coder.ProgressMeter;
    if (coder.tickTrail) coder.tickTrail->push_back(static_cast<uint32_t>(coder.EngineIo.output->tell()));
    MarkHoldRecord& hold = coder.markHold;
    const uint32_t heldTick = hold.ticks;
    if (hold.on) ++hold.ticks;
    const uint32_t old = meter.blocksDone;
    meter.blocksDone = old + 1;
    if (old < meter.nextMark) return;
    if (hold.on)
        hold.due |= uint32_t{1} << heldTick;
    else
        drawMark(coder);
    const uint64_t blocks = meter.blockCount;
    if (blocks <= 64) {
        meter.nextMark = old + 1;
        return;
    }
    // The mark after the one for block `old` is due at the first block of the next 64th of
    // the member: mark k falls on block floor(k * blocks / 64).
    const uint64_t marksSoFar = (uint64_t{old} * 64 + blocks - 1) / blocks;
    meter.nextMark = static_cast<uint32_t>((marksSoFar + 1) * blocks / 64);
}

void crcBlock(CoderContext& coder, const uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    tick(coder);
    coder.EngineIo.crc = crcUpdate(coder.EngineIo.crc, bytes, count);
}

void resetInput(CoderContext& coder) {
    coder.inputBlock.pos = coder.inputBlock.end = 0;
    coder.inputBlock.ended = false;
}

int readInputByte(CoderContext& coder) { return takeInputByte(coder); }

int readInputByteSlow(CoderContext& coder) {
    InputBlockRecord& in = coder.inputBlock;
    if (in.ended) return -1;
    EngineIoRecord& io = coder.EngineIo;
    platform::Stream& input = *io.input;
    const std::size_t wanted = std::min<std::size_t>(blockSize, io.inputLimit - io.frozenSize);
    const std::size_t n = wanted > 0 ? input.read(in.bytes, wanted) : 0;
    if (input.readFailed()) failCoder(coder, errCannotRead);
    // A stream reads short only where the file ended; the limit ends the input as well.
    in.ended = n < blockSize;
    in.pos = in.end = 0;
    if (n == 0) return -1;
    crcBlock(coder, in.bytes, n);
    io.frozenSize += static_cast<uint32_t>(n);
    in.end = static_cast<uint32_t>(n);
    in.pos = 1;
    return in.bytes[0];
}

void writeOutputByte(CoderContext& coder, uint8_t b) {
    OutputCursor out(coder);
    out.put(b);
    out.sync();
}

void writeOutputByteSlow(CoderContext& coder, uint8_t b) {
    OutputBlockRecord& out = coder.outputBlock;
    platform::Stream& output = *coder.EngineIo.output;
    if (!out.started) {
        // A terminal on standard output gets each byte as it comes, without blocks or ticks.
        out.started = true;
        out.console = &output == &platform::Stream::standardOutput() && platform::isConsole(output.handle());
        out.count = 0;
        out.limit = out.console ? 0 : blockSize;
        if (!out.console && !coder.discard) holdMarks(coder);
    }
    if (out.console) {
        if (!coder.discard && !output.putByte(b)) failCoder(coder, errCannotWrite);
        coder.EngineIo.crc = crcUpdate(coder.EngineIo.crc, &b, 1);
        return;
    }
    if (out.count == out.limit) {  // a block is full: b begins the next
        crcBlock(coder, out.bytes + out.count - blockSize, blockSize);
        if (out.count == outputWriteSize) {
            if (!coder.discard) writeToOutput(coder, out.bytes, outputWriteSize);
            out.count = 0;
        }
        out.limit = out.count + blockSize;
    }
    out.bytes[out.count++] = b;
}

void finishOutput(CoderContext& coder) {
    OutputBlockRecord& out = coder.outputBlock;
    if (!out.console && out.count > 0) {
        const uint32_t blockStart = out.limit - blockSize;
        crcBlock(coder, out.bytes + blockStart, out.count - blockStart);
        // The stream takes the rest; the caller flushes it when the member is done.
        if (!coder.discard) writeToOutput(coder, out.bytes, out.count);
    }
    endMarkHold(coder);
    out.count = 0;
    out.limit = 0;
    out.started = false;
    out.console = false;
}

void copyWithCrc(CoderContext& coder, platform::Stream& source, platform::Stream& destination, uint32_t count) {
    EngineIoRecord& io = coder.EngineIo;
    io.crc = 0;
    if (count == 0) return;
    // The copy works on the files directly, so both must stand at their streams' logical
    // positions. A pipe or device cannot seek, and needs not.
    if (!destination.flush()) failCoder(coder, errCannotWrite);
    destination.syncFile();
    source.syncFile();
    const bool toStandardOutput = destination.handle() == platform::Stream::standardOutput().handle();
    // A checked copy ticks the progress marks block by block, after each block is written. Into
    // standard output, which may share its pipe or terminal with the marks, it writes a block at
    // a time, so that data and marks come in that order; into a file a chunk of blocks at a time,
    // its marks after it, which gives the same bytes on both streams in fewer calls.
    const uint32_t chunk = io.crcCopy && toStandardOutput ? blockSize : plainCopyChunk;
    uint8_t* const buffer = coder.copyBuffer;
    while (count > 0) {
        const uint32_t k = std::min(chunk, count);
        uint32_t got = 0;
        while (got < k) {
            const long n = source.readBelow(buffer + got, k - got);
            if (n < 0) failCoder(coder, errCannotRead);
            if (n == 0) break;
            got += static_cast<uint32_t>(n);
        }
        // The blocks read whole before a short read go out as a copy block by block would
        // write them; a plain copy writes nothing of a chunk it could not read.
        const uint32_t whole = got == k ? k : io.crcCopy ? got - got % blockSize : 0;
        // The marks of the blocks before `end`, which went out whole.
        const auto tickBlocks = [&](uint32_t end) {
            if (!io.crcCopy) return;
            for (uint32_t at = 0; at < end; at += static_cast<uint32_t>(blockSize))
                crcBlock(coder, buffer + at, std::min<uint32_t>(static_cast<uint32_t>(blockSize), end - at));
        };
        if (!coder.discard && whole > 0) {
            std::size_t written = 0;
            const platform::Status status = destination.writeBelow(buffer, whole, written);
            // Standard output may take fewer bytes than offered (a device that ran out of room).
            const bool shortWriteAccepted = toStandardOutput && status == platform::Status::diskFull;
            if (status != platform::Status::ok && !shortWriteAccepted) {
                tickBlocks(static_cast<uint32_t>(written - written % blockSize));
                failCoder(coder, errCannotWrite);
            }
        }
        tickBlocks(whole);
        if (got < k) failCoder(coder, errCannotRead);
        count -= k;
    }
    // Whatever lay beyond the copied data is cut off (stored data over longer packed data).
    if (destination.truncateBelow() != platform::Status::ok) failCoder(coder, errCannotWrite);
    source.reseat();
    destination.reseat();
}
