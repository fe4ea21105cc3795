// libzrv against archives that the zrv program makes: each member's facts and bytes, streams
// read in pieces, the codes a table of damaged archives gives, four threads on one archive,
// and a self-extracting file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "include/zrv.h"
#include "include/zrv.hpp"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::readHostBytes;
using testsupport::writeHostFile;

// Text that the coder packs, different for each seed.
Bytes text(std::size_t length, unsigned seed) {
    // Each word is one of 64, since the top six bits of the state give 0 to 63, followed by a
    // space or a line end. That makes 128 different tokens at most, so the text repeats itself and
    // packs well. The same seed gives the same text each time.
    Bytes bytes;
    uint32_t state = seed * 2654435761u + 1;
    while (bytes.size() < length) {
        state = state * 1103515245u + 12345u;
        const std::string word = "word" + std::to_string(state >> 26) + (state & 0x100 ? "\r\n" : " ");
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    // Words are added whole, so the loop can run a few bytes past the length; this cuts the last
    // word to fit exactly.
    bytes.resize(length);
    return bytes;
}

// Bytes that no coder packs, so the program stores them.
Bytes noise(std::size_t length, unsigned seed) {
    Bytes bytes(length);
    // The seed must not be 0: shifts and xors of 0 stay 0, and all bytes would come out equal. The
    // callers here pass 2 and 5.
    uint32_t state = seed;
    for (auto& b : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        b = static_cast<uint8_t>(state);
    }
    return bytes;
}

// Runs the program in dir; its screens are not looked at, its exit code must be 0 or 1.
void runZrv(const std::string& dir, const std::string& arguments) {
    // The two variables are unset and the locale fixed so that the caller's environment doesn't
    // reach the program. The directory stands in single quotes, so its path must hold none; the
    // arguments are unquoted and the shell splits them at spaces.
    const std::string command = "cd '" + dir + "' && env -u ZORVA -u TMP LC_ALL=C " ZRV_PROGRAM " " + arguments +
                                " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // A failure here returns from this helper only; the caller goes on to its next line.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << command;
}

// Reads one member to its end in reads of at most piece bytes. Afterwards last tells how it ended:
// 0 for a clean end, -1 for a stream that did not open or a read that failed. Bytes read before a
// failure are still returned, which the damage test relies on.
Bytes readMember(zrv_archive* archive, std::size_t index, std::size_t piece, zrv_error& error, long long& last) {
    Bytes bytes;
    zrv_stream* stream = zrv_stream_open(archive, index, &error);
    if (!stream) {
        last = -1;
        return bytes;
    }
    Bytes chunk(piece);
    while ((last = zrv_stream_read(stream, chunk.data(), piece, &error)) > 0)
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + last);
    zrv_stream_close(stream);
    return bytes;
}

// An archive of a packed member in a directory, a stored member and an empty one.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(dir_.file("SUB").c_str(), 0755), 0);
        writeHostFile(dir_.file("SUB/TEXT.TXT"), packed_);
        writeHostFile(dir_.file("NOISE.BIN"), stored_);
        writeHostFile(dir_.file("EMPTY.TXT"), std::string());
        runZrv(dir_.path(), "a -x -m ARC SUB/TEXT.TXT NOISE.BIN EMPTY.TXT");
        path_ = dir_.file("ARC.ZRV");
        // The archive's bytes are kept so that tests can compare header fields with them and
        // damage a copy, while the file at path_ stays sound.
        bytes_ = readHostBytes(path_);
    }

    testsupport::TempDir dir_;
    const Bytes packed_ = text(70000, 1);
    const Bytes stored_ = noise(5000, 2);
    std::string path_;
    Bytes bytes_;
};

TEST_F(LibraryTest, MembersHoldTheirHeadersFactsAndTheirBytes) {
    zrv::Archive archive(path_);
    // The test stops here on another count, because the members are then taken by index: 0 is
    // empty, 1 stored, 2 packed.
    ASSERT_EQ(archive.size(), 3u);
    EXPECT_EQ(archive.damage(), ZRV_OK);
    // The program stores the members in the order of their names.
    EXPECT_EQ(archive.find("EMPTY.TXT"), 0u);
    EXPECT_EQ(archive.find("NOISE.BIN"), 1u);
    const zrv::Member text = archive.member(2);
    EXPECT_STREQ(text.name, "SUB/TEXT.TXT");
    // The raw name keeps the backslash as stored, where name shows a slash. It is built with its
    // length, so no closing zero is needed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.raw_name), text.raw_name_length), "SUB\\TEXT.TXT");
    EXPECT_STREQ(text.method, "-zv1-");
    EXPECT_EQ(text.original_size, packed_.size());
    EXPECT_LT(text.packed_size, text.original_size);
    EXPECT_TRUE(text.has_crc);
    EXPECT_EQ(archive.member(0).header_offset, 0);
    // The first byte of a header counts the header without its first two bytes, so data begins at
    // the header's position plus 2 plus that byte. A first byte of 31 would put the data at 33.
    EXPECT_EQ(archive.member(0).data_offset, 2 + bytes_[0]);
    const zrv::Member noise = archive.member(1);
    EXPECT_STREQ(noise.method, "-zv0-");
    // Members lie back to back: the next header starts where the packed bytes before it end.
    EXPECT_EQ(text.header_offset, noise.data_offset + noise.packed_size);
    EXPECT_EQ(text.data_offset, text.header_offset + 2 + bytes_[text.header_offset]);
    // The header's own fields, where they stand in it.
    const uint8_t* header = bytes_.data() + noise.header_offset;
    // Two-byte fields are stored low byte first; 0x34 then 0x12 reads as 0x1234.
    EXPECT_EQ(noise.dos_time, header[15] | header[16] << 8);
    EXPECT_EQ(noise.dos_date, header[17] | header[18] << 8);
    EXPECT_EQ(noise.attributes, header[19] | header[20] << 8);
    // The CRC has no fixed place: it moves with the length held in byte 21. With 9 there, it
    // stands in bytes 31 and 32.
    EXPECT_EQ(noise.crc, header[22 + header[21]] | header[23 + header[21]] << 8);

    EXPECT_EQ(archive.read(2), packed_);
    EXPECT_EQ(archive.read(1), stored_);
    EXPECT_TRUE(archive.read(0).empty());
    // The lookup wants the whole stored path; the bare file name of a member in a directory is not
    // found.
    EXPECT_THROW(archive.find("TEXT.TXT"), zrv::Error);
    try {
        archive.member(3);
        FAIL();
    } catch (const zrv::Error& failure) {
        EXPECT_EQ(failure.code(), ZRV_ERR_NO_MEMBER);
    }
}

TEST_F(LibraryTest, AStreamGivesTheSameBytesInAnyPiecesAndThenOnlyItsEnd) {
    zrv_archive* archive = zrv_open(path_.c_str(), 0, nullptr);
    ASSERT_NE(archive, nullptr);
    // The sizes cover different ends: 7 divides the 70000 packed bytes evenly but leaves 2 of the
    // 5000 stored ones, 4096 leaves a short last piece for both, and 100000 is more than either
    // member.
    for (std::size_t piece : {1u, 7u, 4096u, 100000u}) {
        zrv_error error;
        long long last = 0;
        EXPECT_EQ(readMember(archive, 2, piece, error, last), packed_) << piece;
        EXPECT_EQ(last, 0);
        EXPECT_EQ(readMember(archive, 1, piece, error, last), stored_) << piece;
    }
    zrv_stream* stream = zrv_stream_open(archive, 1, nullptr);
    // Ten bytes too many are asked for, so the count returned must be what the member holds, 5000,
    // and not the size of the buffer.
    Bytes all(stored_.size() + 10);
    EXPECT_EQ(zrv_stream_read(stream, all.data(), all.size(), nullptr), static_cast<long long>(stored_.size()));
    EXPECT_EQ(zrv_stream_read(stream, all.data(), all.size(), nullptr), 0);
    zrv_stream_close(stream);
    EXPECT_EQ(zrv_test(archive, nullptr, nullptr), 0);
    zrv_close(archive);
}

TEST_F(LibraryTest, DescriptorOpeningLeavesTheDescriptorToItsOwner) {
    const int fd = ::open(path_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        // The inner block destroys the archive before the checks below; that the descriptor can
        // still be used and closed then shows that the archive did not close it.
        zrv::Archive archive(fd);
        EXPECT_EQ(archive.read(2), packed_);
    }
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);  // the library reads by a position of its own
    EXPECT_EQ(::close(fd), 0);
    zrv_error error;
    EXPECT_EQ(zrv_open_fd(-1, 0, &error), nullptr);
    EXPECT_EQ(error.code, ZRV_ERR_OPEN);
}

// One damage: how the archive is changed, and the codes of the open, of the walk (with its
// offset: a header's position, or the end of the file) and of testing every member.
struct Damage {
    const char* what;
    // Gets the members of the sound archive, as positions have to be known before the bytes are
    // changed.
    void (*change)(Bytes& bytes, const zrv_member& text, const zrv_member& noise);
    int openCode;
    int walkCode;
    // Gets the bytes after the change, so for a cut file atEnd gives the shortened length.
    int64_t (*walkOffset)(const Bytes& bytes, const zrv_member& text, const zrv_member& noise);
    int testCode;
    std::size_t membersFound;
};

int64_t atNoise(const Bytes&, const zrv_member&, const zrv_member& noise) { return noise.header_offset; }
int64_t atEnd(const Bytes& bytes, const zrv_member&, const zrv_member&) { return static_cast<int64_t>(bytes.size()); }
// The offset expected when the walk meets no damage. Rows whose open fails also name it, but their
// walk and test columns are not looked at.
int64_t nowhere(const Bytes&, const zrv_member&, const zrv_member&) { return -1; }

// The walk reads headers, not contents: a flipped data byte leaves it at ZRV_OK with 3 members,
// and only testing gives the CRC code. A header that is cut or bad ends the walk, leaving the 1
// member before it, which tests well. A member with cut data still counts, hence 2.
const Damage damages[] = {
    {"cut inside a header",
     [](Bytes& b, const zrv_member&, const zrv_member& noise) { b.resize(noise.header_offset + 9); },
     ZRV_OK, ZRV_ERR_TRUNCATED, atNoise, ZRV_OK, 1},
    {"cut inside data",
     [](Bytes& b, const zrv_member&, const zrv_member& noise) { b.resize(noise.data_offset + 100); },
     ZRV_OK, ZRV_ERR_TRUNCATED, atEnd, ZRV_ERR_TRUNCATED, 2},
    {"bad header in the middle",
     [](Bytes& b, const zrv_member&, const zrv_member& noise) { b[noise.header_offset + 1] ^= 0x40; },
     ZRV_OK, ZRV_ERR_DAMAGED, atNoise, ZRV_OK, 1},
    {"stored data changed",
     [](Bytes& b, const zrv_member&, const zrv_member& noise) { b[noise.data_offset + noise.packed_size - 1] ^= 0x01; },
     ZRV_OK, ZRV_OK, nowhere, ZRV_ERR_CRC, 3},
    {"not an archive", [](Bytes& b, const zrv_member&, const zrv_member&) { b = Bytes(3000, 'x'); },
     ZRV_ERR_NOT_ARCHIVE, 0, nowhere, 0, 0},
    {"empty file", [](Bytes& b, const zrv_member&, const zrv_member&) { b.clear(); },
     ZRV_ERR_NOT_ARCHIVE, 0, nowhere, 0, 0},
};

TEST_F(LibraryTest, EachDamageGivesItsCode) {
    zrv::Archive sound(path_);
    const zrv_member text = sound.member(2);
    const zrv_member noise = sound.member(1);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each row starts from a fresh copy, so damages don't add up.
        Bytes bytes = bytes_;
        damage.change(bytes, text, noise);
        const std::string damaged = dir_.file("DAMAGED.ZRV");
        writeHostFile(damaged, bytes);
        zrv_error error;
        zrv_archive* archive = zrv_open(damaged.c_str(), 0, &error);
        // A failed open gives no archive, so there is nothing to close before the next row.
        if (damage.openCode != ZRV_OK) {
            EXPECT_EQ(archive, nullptr);
            EXPECT_EQ(error.code, damage.openCode);
            EXPECT_STREQ(error.subject, damaged.c_str());
            EXPECT_NE(std::strstr(error.message, "not an archive"), nullptr) << error.message;
            continue;
        }
        ASSERT_NE(archive, nullptr) << error.message;
        int64_t offset = 0;
        EXPECT_EQ(zrv_damage(archive, &offset), damage.walkCode);
        EXPECT_EQ(offset, damage.walkOffset(bytes, text, noise));
        EXPECT_EQ(zrv_member_count(archive), damage.membersFound);
        // No member has index 99, so the 1 expected below must come from the call.
        std::size_t failed = 99;
        EXPECT_EQ(zrv_test(archive, &failed, &error), damage.testCode == ZRV_OK ? 0 : -1);
        if (damage.testCode != ZRV_OK) {
            EXPECT_EQ(error.code, damage.testCode);
            EXPECT_EQ(failed, 1u);
            EXPECT_STREQ(error.subject, "NOISE.BIN");
            // A stream gives the bytes there are, and fails the read that reaches the end.
            long long last = 0;
            // The changed byte is the last of 5000. With pieces of 10 it falls in the read that
            // fails, so at most 4990 bytes come back and they still match the original.
            const Bytes got = readMember(archive, 1, 10, error, last);
            EXPECT_EQ(last, -1);
            EXPECT_EQ(error.code, damage.testCode);
            ASSERT_GT(got.size(), 0u);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), stored_.begin()));
        }
        zrv_close(archive);
    }
}

TEST_F(LibraryTest, SalvagingReadsOnPastABadHeader) {
    Bytes bytes = bytes_;
    zrv::Archive sound(path_);
    bytes[sound.member(1).header_offset + 1] ^= 0x40;
    const std::string damaged = dir_.file("DAMAGED.ZRV");
    writeHostFile(damaged, bytes);
    zrv::Archive salvaged(damaged, ZRV_OPEN_SALVAGE);
    int64_t offset = 0;
    EXPECT_EQ(salvaged.damage(&offset), ZRV_ERR_DAMAGED);
    EXPECT_EQ(offset, sound.member(1).header_offset);
    // The bad member is left out and those after it move up: the text, at index 2 in the sound
    // archive, is now at 1. The damage is still reported.
    ASSERT_EQ(salvaged.size(), 2u);
    EXPECT_STREQ(salvaged.member(1).name, "SUB/TEXT.TXT");
}

TEST_F(LibraryTest, AChangedPackedMemberFailsItsTest) {
    Bytes bytes = bytes_;
    zrv::Archive sound(path_);
    const zrv_member text = sound.member(2);
    bytes[text.data_offset + text.packed_size / 2] ^= 0x10;
    const std::string damaged = dir_.file("DAMAGED.ZRV");
    writeHostFile(damaged, bytes);
    zrv::Archive archive(damaged);
    // Two codes are accepted, as a flipped bit in packed data may decode to wrong bytes or make
    // the coder run out of input.
    try {
        archive.test(2);
        FAIL();
    } catch (const zrv::Error& failure) {
        EXPECT_TRUE(failure.code() == ZRV_ERR_CRC || failure.code() == ZRV_ERR_TRUNCATED) << failure.what();
    }
    // Damage stays with its own member: this throws, and so fails the test, if the stored one is
    // affected.
    archive.test(1);
}

TEST(LibraryThreads, FourThreadsOnOneArchiveReadWhatOneReads) {
    testsupport::TempDir dir;
    std::vector<Bytes> files;
    std::string names;
    for (unsigned k = 0; k < 8; ++k) {
        files.push_back(k % 3 == 2 ? noise(30000 + k, k) : text(200000 + 1000 * k, k));
        // One member past the memory bound goes through a scratch file.
        if (k == 0) files.back() = text(ZRV_STREAM_MEMORY_BOUND + 5000, 99);
        // One digit keeps the order of names equal to the order of files, so member i is files[i].
        // With eleven files, F10 would sort before F2.
        const std::string name = "F" + std::to_string(k) + ".TXT";
        writeHostFile(dir.file(name), files.back());
        names += " " + name;
    }
    runZrv(dir.path(), "a -m ARC" + names);
    zrv_archive* archive = zrv_open(dir.file("ARC.ZRV").c_str(), 0, nullptr);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zrv_member_count(archive), files.size());
    std::vector<Bytes> alone(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        zrv_error error;
        long long last = 0;
        alone[i] = readMember(archive, i, 65536, error, last);
        ASSERT_EQ(alone[i], files[i]) << i;
    }
    // All slots are made beforehand and each thread fills only its own row, so the threads need no
    // lock for their results.
    std::vector<std::vector<Bytes>> byThread(4, std::vector<Bytes>(files.size()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it; the rest is
        // by reference and must outlive the joins.
        threads.emplace_back([&, t] {
            // Each thread in its own order and its own piece size.
            for (std::size_t k = 0; k < files.size(); ++k) {
                // The eight members are each visited once, from a shifted start: thread 1 begins
                // at 3, thread 3 at 9 % 8 = 1.
                const std::size_t i = (k + 3 * t) % files.size();
                zrv_error error;
                long long last = 0;
                byThread[t][i] = readMember(archive, i, 1000 + 777 * t, error, last);
            }
        });
    }
    // Joining comes before comparing and closing, as until then the threads still use the archive
    // and fill their rows.
    for (auto& thread : threads) thread.join();
    for (unsigned t = 0; t < 4; ++t) EXPECT_EQ(byThread[t], alone) << t;
    zrv_close(archive);
}

TEST(LibrarySelfExtracting, TheFirstHeaderIsFoundBehindTheStub) {
    testsupport::TempDir dir;
    const Bytes file = text(20000, 5);
    writeHostFile(dir.file("A.TXT"), file);
    runZrv(dir.path(), "a -m ARC A.TXT");
    runZrv(dir.path(), "s ARC");
    const std::string sfx = dir.file("ARC.COM");
    ASSERT_TRUE(testsupport::hostExists(sfx));
    zrv::Archive archive(sfx);
    ASSERT_EQ(archive.size(), 1u);
    // A position above 0 shows that the stub was passed over, and the next check that it does not
    // count as damage.
    EXPECT_GT(archive.member(0).header_offset, 0);
    EXPECT_EQ(archive.damage(), ZRV_OK);
    EXPECT_EQ(archive.read(0), file);
}

}  // namespace
