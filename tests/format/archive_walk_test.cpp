// The reading walk over archives in memory: where it stops without --salvage, where the search
// finds the next header (across the places where it reads on), and that no input makes it
// visit a position twice or run without end.
#include "format/archive_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "platform/stream.h"
#include "tests/format/header_bytes.h"

namespace {

using testformat::Bytes;
using testformat::headerBytes;
using testformat::operator+;

Bytes member(const std::string& name, const Bytes& data) {
    return headerBytes(name, "-zv0-", static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size())) + data;
}

// Garbage that holds no header: no byte is a dash.
Bytes garbage(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>('a' + i % 26);
    return bytes;
}

// The data offsets of the members a helper's walk (which prints nothing) finds, each member
// reported failed when fails says so.
std::vector<int64_t> walk(Bytes bytes, bool salvage, bool (*fails)(const MemberHeader&) = nullptr) {
    resetRecords();
    CommandLine.salvage = salvage;
    platform::Stream stream;
    stream.attachMemory(bytes);
    ArchiveWalk archive(stream, ArchiveWalk::Role::helper);
    std::vector<int64_t> found;
    MemberHeader header;
    while (archive.next(header)) {
        found.push_back(archive.dataOffset());
        if (fails && fails(header)) archive.memberFailed();
    }
    return found;
}

TEST(ArchiveWalk, StopsAtADamagedHeaderUnlessSalvaging) {
    const Bytes first = member("A.TXT", garbage(10));
    const Bytes second = member("B.TXT", garbage(10));
    const Bytes broken = headerBytes("X.TXT", "-zv0-", 10, 10, 0, true, 1) + garbage(10);
    const Bytes archive = first + broken + second + Bytes{0};
    const int64_t headerLength = static_cast<int64_t>(first.size()) - 10;
    EXPECT_EQ(walk(archive, false), (std::vector<int64_t>{headerLength}));
    const int64_t secondAt = static_cast<int64_t>(first.size() + broken.size());
    EXPECT_EQ(walk(archive, true), (std::vector<int64_t>{headerLength, secondAt + headerLength}));
}

TEST(ArchiveWalk, TheSearchFindsAHeaderWhereverItStandsInTheBytesItReads) {
    // Around the first refill of the search's window (64 KiB with a header's worth kept), and
    // right at the end of the file.
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{65400}, std::size_t{65434},
                               std::size_t{65435}, std::size_t{65436}, std::size_t{65500}, std::size_t{65535},
                               std::size_t{65536}, std::size_t{65537}, std::size_t{131072}}) {
        const Bytes broken = headerBytes("X.TXT", "-zv0-", 0, 0, 0, true, 1);
        const Bytes found = member("B.TXT", {});
        const Bytes archive = member("A.TXT", {}) + broken + garbage(length) + found;
        const std::vector<int64_t> offsets = walk(archive, true);
        ASSERT_EQ(offsets.size(), 2u) << length;
        EXPECT_EQ(offsets[1], static_cast<int64_t>(archive.size())) << length;
    }
}

TEST(ArchiveWalk, ACandidateThatRunsPastTheEndOfTheFileIsNoHeader) {
    const Bytes whole = member("B.TXT", {});
    const Bytes cut(whole.begin(), whole.end() - 1);
    EXPECT_EQ(walk(member("A.TXT", {}) + Bytes{0x55} + cut, true).size(), 1u);
}

TEST(ArchiveWalk, AfterAFailedMemberTheSearchGoesOnFromItsData) {
    // A false header inside A's data whose packed size leads past B: trusted, it hides B.
    const Bytes b = member("B.TXT", garbage(5));
    const Bytes c = member("C.TXT", garbage(5));
    const Bytes falseHeader = headerBytes("F.TXT", "-zv0-", static_cast<uint32_t>(b.size() + 3), 0);
    const Bytes a = member("A.TXT", garbage(3) + falseHeader + garbage(3));
    const Bytes broken = Bytes{a[0], static_cast<uint8_t>(a[1] + 1)} + Bytes(a.begin() + 2, a.end());
    const Bytes archive = broken + b + c + Bytes{0};
    auto failsWhenFalse = [](const MemberHeader& header) { return header.bytes[headerField::name] == 'F'; };
    const std::vector<int64_t> trusting = walk(archive, true);
    const std::vector<int64_t> searching = walk(archive, true, failsWhenFalse);
    EXPECT_EQ(trusting.size(), 2u);   // F, then C
    EXPECT_EQ(searching.size(), 3u);  // F, B, C
}

TEST(ArchiveWalk, NoInputMakesItVisitAPositionTwiceOrRunWithoutEnd) {
    // Headers back to back, each claiming 4 GiB of data, and every member failing: the walk
    // searches on from each one's data and finds the next, never one before it.
    const Bytes one = headerBytes("N", "-zv0-", 0xFFFFFFFFu, 0xFFFFFFFFu);
    Bytes archive;
    for (int i = 0; i < 200; ++i) archive = archive + one;
    const std::vector<int64_t> offsets = walk(archive, true, [](const MemberHeader&) { return true; });
    std::vector<int64_t> expected;
    for (std::size_t at = one.size(); at <= archive.size(); at += one.size())
        expected.push_back(static_cast<int64_t>(at));
    EXPECT_EQ(offsets, expected) << "each header once, where it stands";
}

// What a walk's record of damage says after it has ended, given salvage as a parameter (the
// command line left at the opposite).
ArchiveWalk::DamageSeen damageOf(Bytes bytes, bool salvage) {
    resetRecords();
    CommandLine.salvage = !salvage;
    platform::Stream stream;
    stream.attachMemory(bytes);
    ArchiveWalk archive(stream, ArchiveWalk::Role::helper, salvage);
    MemberHeader header;
    while (archive.next(header)) {
    }
    return archive.damage();
}

TEST(ArchiveWalk, RecordsTheFirstDamageItMet) {
    using Damage = ArchiveWalk::Damage;
    const Bytes a = member("A.TXT", garbage(10));
    const Bytes b = member("B.TXT", garbage(10));
    const int64_t bAt = static_cast<int64_t>(a.size());
    const Bytes cutInB(b.begin(), b.begin() + 5);
    const Bytes cutInBData(b.begin(), b.end() - 3);
    const struct {
        const char* what;
        Bytes bytes;
        bool salvage;
        Damage kind;
        int64_t offset;
    } cases[] = {
        {"sound, with padding", a + b + Bytes{0, 0x1A, 0}, false, Damage::none, -1},
        {"garbage where B stands", a + garbage(40), false, Damage::badHeader, bAt},
        {"garbage salvaged past", a + garbage(40) + b, true, Damage::badHeader, bAt},
        {"cut inside B's header", a + cutInB, false, Damage::cutShort, bAt},
        {"cut inside B's data", a + cutInBData, false, Damage::cutShort, bAt + static_cast<int64_t>(cutInBData.size())},
        {"cut inside B's data, salvaged", a + cutInBData, true, Damage::cutShort,
         bAt + static_cast<int64_t>(cutInBData.size())},
    };
    for (const auto& c : cases) {
        const ArchiveWalk::DamageSeen seen = damageOf(c.bytes, c.salvage);
        EXPECT_EQ(seen.kind, c.kind) << c.what;
        EXPECT_EQ(seen.offset, c.offset) << c.what;
    }
}

}  // namespace
