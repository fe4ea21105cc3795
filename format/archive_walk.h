// The reading commands' walk over an archive's members, from its first header to the end
// marker or the end of the file. A header that fails its checks ends the walk; unless only
// padding follows it (zero bytes, or the 0x1A of DOS file transfers), that is damage, and the
// walk says once where it stopped reading. Salvaging, it reads on instead: it
// searches for the next position that holds a header, reports the range it skipped, and goes
// on from there. Positions only ever grow, so the walk ends and never meets a member twice.
#pragma once

#include <cstdint>
#include <vector>

#include "format/member_header.h"
#include "platform/stream.h"

class ArchiveWalk {
public:
    // The command's own walk fills memberName and bareName, reports on standard error and sets
    // the exit code 1 for damage, and a read error is FatalError 13; a helper's walk beside it
    // (on any thread) only reads headers and ends quietly, also at a read error.
    enum class Role { command, helper };

    // What a walk met that was not an archive's sound end, as a caller that reports damage in
    // its own way (the library) reads it: bytes that are no header where one should stand, or
    // the archive cut off inside a header or a member's data.
    enum class Damage { none, badHeader, cutShort };
    struct DamageSeen {
        Damage kind = Damage::none;
        int64_t offset = -1;  // the bad header, the cut header, or the end of a cut file
    };

    // archive stands at the first header. The program's walks salvage as its command line
    // says; salvage gives the choice to other callers.
    ArchiveWalk(platform::Stream& archive, Role role);
    ArchiveWalk(platform::Stream& archive, Role role, bool salvage);

    // The next member's header; the archive then stands at its data, which the caller may read
    // or not. False at the end of the walk.
    bool next(MemberHeader& header);
    // Where the data of the member in hand begins.
    int64_t dataOffset() const { return dataAt_; }
    // The member in hand failed its CRC or was cut short. Salvaging, the walk then does not
    // trust its packed size: its header may be bytes of packed data that passed the checks by
    // chance (when the search found it), or its data may have lost bytes, so that the next
    // header stands before the place the size gives. The search goes on from the byte after
    // its header. The walk itself treats a member of an unknown method so, whose data nothing
    // checks.
    void memberFailed();
    // The first damage the walk met (salvaging, the walk may have read on past it).
    const DamageSeen& damage() const { return damage_; }
    // The walk ended at a failed read or seek of the archive (a helper's walk ends quietly).
    bool readFailed() const { return readFailed_; }

private:
    // What a scan from a position found: the next header at or after the first candidate
    // position (-1 for none before the end), where the scan stopped (at that header, at the
    // end of the file, or without searching at the first byte that is no padding), and
    // whether all bytes before that were padding.
    struct Scan {
        int64_t header = -1;
        int64_t end = 0;
        bool onlyPadding = true;
    };
    Scan scan(int64_t from, int64_t candidatesFrom, bool searching);
    // Searches from `from` on (candidates from candidatesFrom), reporting the range skipped
    // unless the header found stands at sizeLeadsTo, where the packed size of the member
    // searched behind led (its data were then its own); the header found, or -1 when the walk
    // ends.
    int64_t searchOn(int64_t from, int64_t candidatesFrom, int64_t sizeLeadsTo);
    bool readAt(int64_t at, MemberHeader& header);
    // Whether the file ends inside what stands at `at` and begins as a header does (its size
    // byte, and its method's dashes as far as they are there): an archive cut inside a header.
    bool headerCutAt(int64_t at, int sizeByte);
    void endWalk();
    // A read or seek of the archive failed: FatalError 13 for the command's walk, the end for a
    // helper's. False.
    bool failedRead();
    void noteDamage(Damage kind, int64_t offset);

    platform::Stream& archive_;
    const Role role_;
    const bool salvage_;
    int64_t fileSize_ = 0;
    int64_t nextAt_ = 0;       // where the next header should stand
    int64_t dataAt_ = 0;       // the data of the member in hand
    bool searchAfterMember_ = false;
    bool ended_ = false;
    bool readFailed_ = false;
    DamageSeen damage_;
    std::vector<uint8_t> window_;  // the scan's bytes
};
