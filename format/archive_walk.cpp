#include "format/archive_walk.h"

#include <cstring>

#include "core/messages.h"
#include "core/records.h"

namespace {

// The scan reads this much at a time, with a header's worth kept from the bytes before.
constexpr std::size_t scanChunk = std::size_t{1} << 16;

bool isPadding(uint8_t byte) { return byte == 0 || byte == 0x1A; }

}  // namespace

ArchiveWalk::ArchiveWalk(platform::Stream& archive, Role role) : ArchiveWalk(archive, role, CommandLine.salvage) {}

ArchiveWalk::ArchiveWalk(platform::Stream& archive, Role role, bool salvage)
    : archive_(archive), role_(role), salvage_(salvage), fileSize_(archive.size()), nextAt_(archive.tell()) {}

bool ArchiveWalk::next(MemberHeader& header) {
    if (ended_) return false;
    int64_t at = nextAt_;
    if (fileSize_ >= 0 && at > fileSize_) noteDamage(Damage::cutShort, fileSize_);
    // The member before is not to be trusted, or its data runs past the end of the file: the
    // next header is looked for from that member's data on.
    if (salvage_ && (searchAfterMember_ || (fileSize_ >= 0 && at > fileSize_))) {
        at = searchOn(dataAt_, dataAt_, nextAt_);
        if (at < 0) return false;
    }
    for (;;) {
        if (readAt(at, header)) {
            // Nothing tells whether a member of a method unknown here holds: like a failed one.
            searchAfterMember_ = salvage_ && methodIndex(header) < 0;
            return true;
        }
        if (ended_) return false;
        if (!archive_.seek(at)) return failedRead();
        // The end marker or the end of the file ends the walk, whatever follows the marker.
        const int sizeByte = archive_.getByte();
        if (sizeByte <= 0) {
            if (archive_.readFailed()) return failedRead();
            endWalk();
            return false;
        }
        if (headerCutAt(at, sizeByte)) noteDamage(Damage::cutShort, at);
        if (!salvage_) {
            if (!scan(at, at, false).onlyPadding) {
                noteDamage(Damage::badHeader, at);
                if (role_ == Role::command) {
                    printError(textf(textOf(textArchiveDamagedAt), CommandLine.archiveName.c_str(),
                                     static_cast<long long>(at)));
                    CommandLine.exitStatus = 1;
                }
            }
            endWalk();
            return false;
        }
        // The rejected header's own size byte cannot begin the next one.
        at = searchOn(at, at + 1, -1);
        if (at < 0) return false;
    }
}

void ArchiveWalk::memberFailed() { searchAfterMember_ = salvage_; }

bool ArchiveWalk::readAt(int64_t at, MemberHeader& header) {
    if (!archive_.seek(at)) return failedRead();
    const bool read = role_ == Role::command ? readHeader(archive_, header) : readHeaderOnly(archive_, header);
    if (archive_.readFailed()) return failedRead();
    if (!read) return false;
    dataAt_ = at + static_cast<int64_t>(header.length());
    nextAt_ = dataAt_ + header.packedSize();
    return true;
}

ArchiveWalk::Scan ArchiveWalk::scan(int64_t from, int64_t candidatesFrom, bool searching) {
    Scan result;
    result.end = from;
    if (!archive_.seek(from)) {
        failedRead();
        return result;
    }
    window_.resize(scanChunk + headerBufferSize);
    int64_t base = from;   // the file position of window_[0]
    std::size_t filled = 0;
    std::size_t pos = 0;
    bool atEnd = false;
    for (;; ++pos) {
        // A candidate is tested against a whole header's bytes wherever the file has them.
        if (filled - pos < headerBufferSize && !atEnd) {
            std::memmove(window_.data(), window_.data() + pos, filled - pos);
            base += static_cast<int64_t>(pos);
            filled -= pos;
            pos = 0;
            const std::size_t wanted = window_.size() - filled;
            const std::size_t got = archive_.read(window_.data() + filled, wanted);
            if (archive_.readFailed()) {
                failedRead();
                return result;
            }
            filled += got;
            atEnd = got < wanted;
        }
        result.end = base + static_cast<int64_t>(pos);
        if (pos == filled) return result;
        const uint8_t* at = window_.data() + pos;
        if (searching && result.end >= candidatesFrom && isHeaderAt(at, filled - pos)) {
            result.header = result.end;
            return result;
        }
        if (!isPadding(*at)) {
            result.onlyPadding = false;
            if (!searching) return result;
        }
    }
}

int64_t ArchiveWalk::searchOn(int64_t from, int64_t candidatesFrom, int64_t sizeLeadsTo) {
    const Scan found = scan(from, candidatesFrom, true);
    if (ended_) return -1;
    const bool skipped = found.header >= 0 ? found.end > from && found.header != sizeLeadsTo : !found.onlyPadding;
    if (skipped) noteDamage(Damage::badHeader, from);
    if (skipped && role_ == Role::command) {
        const long long length = found.end - from;
        printError(textf(textOf(textSkippedRange), static_cast<long long>(from), length));
        CommandLine.exitStatus = 1;
    }
    if (found.header < 0) endWalk();
    return found.header;
}

bool ArchiveWalk::headerCutAt(int64_t at, int sizeByte) {
    if (fileSize_ < 0 || at + sizeByte + 2 <= fileSize_ || sizeByte <= 20 || sizeByte > maxHeaderSize) return false;
    uint8_t start[7] = {};
    if (!archive_.seek(at)) return false;
    const std::size_t got = archive_.read(start, sizeof start);
    return (got <= 2 || start[2] == '-') && (got <= 6 || start[6] == '-');
}

void ArchiveWalk::endWalk() { ended_ = true; }

void ArchiveWalk::noteDamage(Damage kind, int64_t offset) {
    if (damage_.kind == Damage::none) damage_ = {kind, offset};
}

bool ArchiveWalk::failedRead() {
    // Not the end of the archive: what follows is unknown, and a command must not pass over
    // it as if it had read it.
    if (role_ == Role::command) fatalError(errCannotRead, CommandLine.archiveName);
    readFailed_ = true;
    endWalk();
    return false;
}
