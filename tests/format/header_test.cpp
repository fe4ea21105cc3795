// The member header: reading and its checks, the first-header search behind a prefix,
// building and completing new headers with the engine, time stamps and the ratio.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/records.h"
#include "engine/coder_context.h"
#include "engine/crc.h"
#include "engine/decoders.h"
#include "engine/engine_io.h"
#include "engine/freeze.h"
#include "format/member_header.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "tests/format/header_bytes.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using testformat::Bytes;
using testformat::headerBytes;
using testformat::operator+;

// Tests member headers both ways: reading them from hand-made bytes and building them for a new
// member. HeaderFiles resets the global records before each test, and its readFirst leaves its
// result in the shared oldHeader. NewMember extends it and takes a file through placeholder
// header, freezing and completion in newHeader, then melts it back to compare. Fatal errors are
// provoked in a child process, whose exit code and last message are checked; onHost converts the
// expected text from CP866 to the host's encoding, as the message is printed in that form.
std::string onHost(const std::string& cp866) { return platform::toHostText(cp866); }

// Gives each test its own directory and freshly reset records. File names are relative to that
// directory, so anything that goes into CommandLine or FileState has to pass through path() first.
class HeaderFiles : public testing::Test {
protected:
    void SetUp() override { resetRecords(); }

    std::string path(const std::string& name) const { return dir_.file(name); }
    void write(const std::string& name, const Bytes& bytes) const { testsupport::writeHostFile(path(name), bytes); }
    Bytes read(const std::string& name) const { return testsupport::readHostBytes(path(name)); }
    // Opens a file and reads one header from its start.
    bool readFirst(const std::string& name) const {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in
        // a function that returns bool. The stream is local; only oldHeader and the names taken
        // from it outlast the call.
        platform::Stream stream;
        EXPECT_EQ(platform::Stream::open(path(name), platform::OpenMode::read, stream), platform::Status::ok);
        return readHeader(stream, oldHeader);
    }

    testsupport::TempDir dir_;
};

TEST(CompressionRatio, ExamplesAndEdges) {
    // Ratios are in thousandths, rounded to the nearest: 2 of 3 is 666.67 and gives 667. A whole
    // of 0 gives 0 whatever the part, and a part larger than the whole is not capped, so 3000 of
    // 2000 gives 1500. 4294968 is the smallest part whose thousandfold, 4294968000, no longer fits
    // in 32 bits.
    struct Case {
        uint32_t part, whole, ratio;
    } cases[] = {
        {456, 1000, 456},       {1, 3, 333},          {2, 3, 667},          {3, 7, 429},
        {123456789, 987654321, 125}, {1000, 1000, 1000}, {0, 0, 0},        {5, 0, 0},
        {4000000000u, 4000000000u, 1000}, {3000, 2000, 1500}, {4000, 6000, 667},
        // Pairs only damaged headers give: whole divided down to 0 must not divide by zero.
        {4294968, 9, 0},        {42949673, 99, 0},    {429496729, 999, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(compressionRatio(c.part, c.whole), c.ratio) << c.part << "/" << c.whole;
}

TEST(TimeStamps, DecodedForDisplay) {
    // A date holds years since 1980 from bit 9, the month from bit 5 and the day below; a time
    // holds hours from bit 11, minutes from bit 5 and seconds halved. 0x12EF is 9, 7, 15, and
    // 0x6474 is 12, 35, 20, shown as 40 seconds. The year is shown by its last two digits, so 2107
    // becomes 7.
    struct Case {
        uint16_t date, time;
        DisplayTime shown;
    } cases[] = {
        {0x12EF, 0x6474, {89, 7, 15, 12, 35, 40}},
        {(20 << 9) | (1 << 5) | 1, 0, {0, 1, 1, 0, 0, 0}},              // 2000 shows as 0
        {(127 << 9) | (12 << 5) | 31, 0xBF7D, {7, 12, 31, 23, 59, 58}},  // 2107
    };
    for (const Case& c : cases) {
        const DisplayTime t = decodeTime(c.date, c.time);
        EXPECT_EQ(t.year, c.shown.year);
        EXPECT_EQ(t.month, c.shown.month);
        EXPECT_EQ(t.day, c.shown.day);
        EXPECT_EQ(t.hour, c.shown.hour);
        EXPECT_EQ(t.minute, c.shown.minute);
        EXPECT_EQ(t.second, c.shown.second);
    }
}

TEST(TimeStamps, MemberTimeOrdersDateBeforeTime) {
    MemberHeader earlier, later;
    // Offset 15 holds the time word and 17 the date word. The sort value has the date in its upper
    // half, so 0x12EFFFFF stays below 0x12F00000 although its time part is the largest there is.
    earlier.setWord16(15, 0xFFFF);  // late in the day...
    earlier.setWord16(17, 0x12EF);  // ...of an earlier date
    later.setWord16(15, 0x0000);
    later.setWord16(17, 0x12F0);
    EXPECT_LT(memberTime(earlier), memberTime(later));
    EXPECT_EQ(memberTime(later), 0x12F00000u);
}

TEST(MethodIndex, TableAndUnknown) {
    // All five characters of the id count, with their case: capital letters or a blank in place of
    // the closing dash make it unknown, which is -1 and not an index.
    const struct {
        const char* id;
        int index;
    } cases[] = {{"-lz4-", 0}, {"-lz5-", 1}, {"-zv0-", 2}, {"-zv1-", 3}, {"-zv2-", -1}, {"-LZ5-", -1}, {"-lz5 ", -1}};
    for (const auto& c : cases) {
        MemberHeader header;
        header.setMethod(c.id);
        EXPECT_EQ(methodIndex(header), c.index) << c.id;
    }
}

TEST_F(HeaderFiles, ReadHeaderChecks) {
    Bytes good = headerBytes("SUB\\FILE.TXT", "-zv0-", 3, 3, 0x1234);
    // The checksum goes up by the same 3, so only the name length is at fault. After the length
    // byte the header has 12 name bytes and 2 of CRC, 14 in all; a length of 15 is the first that
    // cannot fit even if no CRC is assumed.
    Bytes nameTooLong = good;
    nameTooLong[21] = static_cast<uint8_t>(nameTooLong[21] + 3);  // the name runs past the header
    nameTooLong[1] = static_cast<uint8_t>(nameTooLong[1] + 3);
    // The size byte still promises the full header, but the file ends one byte earlier.
    Bytes cut(good.begin(), good.end() - 1);
    // The checksum byte is 0 and so is the sum of the 99 zero bytes behind it, and the file is
    // long enough. That leaves the size itself as the reason to refuse: it is one above the 98
    // that the longest header built below has.
    Bytes size99 = Bytes{99} + Bytes(101, 0);
    const struct {
        const char* what;
        Bytes bytes;
        bool read;
    } cases[] = {
        {"an intact header", good, true},
        {"the end marker", {0}, false},
        {"an empty file", {}, false},
        {"size byte 99", size99, false},
        {"checksum off by one", headerBytes("A.TXT", "-zv0-", 0, 0, 0, true, 1), false},
        {"cut off by the end of the file", cut, false},
        {"a name running past the header", nameTooLong, false},
        {"a short header that cannot hold its fields", Bytes{3, ('-' + 'z' + 'v') & 0xFF, '-', 'z', 'v'}, false},
        {"the older form without CRC", headerBytes("OLD.TXT", "-lz4-", 1, 1, 0, false), true},
    };
    for (const auto& c : cases) {
        write("T.ZRV", c.bytes);
        EXPECT_EQ(readFirst("T.ZRV"), c.read) << c.what;
    }
}

TEST_F(HeaderFiles, ReadHeaderFillsTheFieldsAndNames) {
    // The extra 0xAA stands where the member's packed data would start. Reading it next proves
    // that readHeader consumed exactly the header's 36 bytes: 2 for size and checksum, 20 fixed,
    // 12 of name and 2 of CRC.
    write("T.ZRV", headerBytes("SUB\\FILE.TXT", "-zv1-", 77, 99, 0xBEEF) + Bytes{0xAA});
    platform::Stream stream;
    ASSERT_EQ(platform::Stream::open(path("T.ZRV"), platform::OpenMode::read, stream), platform::Status::ok);
    ASSERT_TRUE(readHeader(stream, oldHeader));
    EXPECT_EQ(stream.getByte(), 0xAA);  // left at the member's data
    EXPECT_EQ(oldHeader.packedSize(), 77u);
    EXPECT_EQ(oldHeader.originalSize(), 99u);
    EXPECT_TRUE(oldHeader.hasCrc());
    EXPECT_EQ(oldHeader.crc(), 0xBEEF);
    EXPECT_EQ(oldHeader.length(), 36u);
    EXPECT_STREQ(memberName, "SUB\\FILE.TXT");
    EXPECT_STREQ(bareName, "FILE.TXT");

    // This header goes into the same oldHeader that has just held a CRC, so hasCrc must follow the
    // new header and not keep the earlier answer.
    write("T.ZRV", headerBytes("OLD.TXT", "-lz4-", 1, 1, 0, false));
    ASSERT_TRUE(readFirst("T.ZRV"));
    EXPECT_FALSE(oldHeader.hasCrc());
}

TEST_F(HeaderFiles, BareNameFollowsTheTwoByteRule) {
    // The bare name starts behind the last backslash that really is one, or behind a colon in
    // second place; a later colon belongs to the name, so X:Y:Z gives Y:Z. The string with the
    // zero byte is built with its length of 5, since a plain literal would already end at AB
    // before it got into the header.
    const struct {
        std::string stored, bare;
    } cases[] = {
        {"A\\B\\C.TXT", "C.TXT"},
        {"C:FILE", "FILE"},
        {"X:Y:Z", "Y:Z"},
        {"PLAIN", "PLAIN"},
        {"\x8A\\NAME", "\x8A\\NAME"},           // a backslash after a lead byte is no separator
        {std::string("AB\0CD", 5), "AB"},       // a zero byte ends the name early
    };
    for (const auto& c : cases) {
        write("T.ZRV", headerBytes(c.stored, "-zv0-", 0, 0));
        ASSERT_TRUE(readFirst("T.ZRV"));
        EXPECT_EQ(std::string(bareName), c.bare);
    }
}

TEST_F(HeaderFiles, FindFirstHeaderBehindPrefixes) {
    const Bytes member = headerBytes("IN.TXT", "-zv0-", 0, 0);
    // A prefix holding what looks like a header with a matching checksum is taken for one.
    Bytes lookalike = {0, 0, 25, 0, '-', 'l', 'x', 'y', '-'};
    // Two filler bytes, then the size and checksum bytes of the false header and the 25 bytes it
    // claims. The sum runs from index 4, behind both of those bytes, and the search therefore
    // stops at offset 2 instead of at the real member.
    lookalike.resize(2 + 2 + 25, 'q');
    unsigned sum = 0;
    for (std::size_t i = 4; i < lookalike.size(); ++i) sum += lookalike[i];
    lookalike[3] = static_cast<uint8_t>(sum);
    const struct {
        const char* what;
        Bytes bytes;
        int64_t position;
    } cases[] = {
        {"no prefix", member, 0},
        {"1000 bytes of prefix", Bytes(1000, 'p') + member, 1000},
        {"the longest prefix that is searched", Bytes(2040, 'p') + member, 2040},
        {"a lookalike in the prefix", lookalike + member, 2},
    };
    for (const auto& c : cases) {
        write("T.ZRV", c.bytes);
        CommandLine.archiveName = path("T.ZRV");
        // Besides opening the archive and leaving it at the header, the call records the stream
        // and its name in FileState. The stream outlives the call, so each case closes it before
        // the next one rewrites the file.
        platform::Stream& archive = findFirstHeader();
        EXPECT_EQ(archive.tell(), c.position) << c.what;
        EXPECT_EQ(FileState.archiveStream, &archive);
        EXPECT_EQ(FileState.readingName, CommandLine.archiveName);
        archive.close();
    }
}

// The search itself, on bytes in hand: what a candidate must pass, and how far it looks.
TEST(FirstHeaderOffset, Candidates) {
    const Bytes member = headerBytes("IN.TXT", "-zv0-", 0, 0);
    const Bytes lzMember = headerBytes("IN.TXT", "-lz5-", 0, 0);
    Bytes badSum = member;
    badSum[1] ^= 1;
    // Without name and CRC only the fixed fields remain: 5 of method, two sizes of 4, three words
    // of 2 and the name length, 20 bytes together.
    Bytes smallSize = headerBytes("", "-zv0-", 0, 0, 0, false);  // size byte 20: too small
    Bytes otherFamily = member;
    // Index 3 is the letter behind the opening dash. The checksum drops by the same 2 as the
    // letter, so the candidate fails for its method alone.
    otherFamily[3] = 'x';  // "-xv0-"
    otherFamily[1] = static_cast<uint8_t>(otherFamily[1] + 'x' - 'z');
    const Bytes cut(member.begin(), member.end() - 1);  // its last byte not in hand
    // Not found is reported as the number of bytes given, which no real hit can equal, since a
    // header needs bytes behind its offset. The prefix of 0x2D consists of dashes, so each of its
    // offsets seems to start a method id. After the damaged candidate the search has to go on and
    // find the sound header at 30.
    const struct {
        const char* what;
        Bytes bytes;
        std::size_t offset;  // bytes.size() for none
    } cases[] = {
        {"at the start", member, 0},
        {"an -lz5- member", lzMember, 0},
        {"behind a prefix", Bytes(700, 0x2D) + member, 700},
        {"at the last offset searched", Bytes(lastFirstHeaderOffset, 'p') + member, lastFirstHeaderOffset},
        {"one byte further", Bytes(lastFirstHeaderOffset + 1, 'p') + member, lastFirstHeaderOffset + 1 + member.size()},
        {"checksum off by one", badSum, badSum.size()},
        {"size byte 20", smallSize, smallSize.size()},
        {"another method family", otherFamily, otherFamily.size()},
        {"a header cut short by the bytes in hand", cut, cut.size()},
        {"a damaged candidate, then a sound one", badSum + member, badSum.size()},
        {"fewer than 8 bytes", Bytes{25, 0, '-', 'z', 'v', '0', '-'}, 7},
        {"nothing", {}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(firstHeaderOffset(c.bytes.data(), c.bytes.size()), c.offset) << c.what;
}

TEST_F(HeaderFiles, FindFirstHeaderFailures) {
    const Bytes member = headerBytes("IN.TXT", "-zv0-", 0, 0);
    // A candidate whose bytes end before its header does is never checked against bytes
    // that were not read.
    const Bytes truncated(member.begin(), member.begin() + 10);
    // The first offset not searched is 2041, one past the longest prefix accepted above. All these
    // files exist but hold no usable header, and they end with a different message from the
    // missing archive below.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"an empty file", {}},
        {"only the end marker", {0}},
        {"a prefix of 2041 bytes", Bytes(2041, 'p') + member},
        {"a header cut off by the end of the file", truncated},
    };
    for (const auto& c : cases) {
        write("T.ZRV", c.bytes);
        CommandLine.archiveName = path("T.ZRV");
        // The call runs in a child process, so what it does to the records is lost with it; the
        // archive name must be set before, in the parent. EndsWith leaves room for other output
        // ahead of the message.
        EXPECT_EXIT(findFirstHeader(), testing::ExitedWithCode(2),
                    testing::EndsWith(onHost(std::string(FatalError[errFileNotFound]) + " : '" + path("T.ZRV") + "'\n")))
            << c.what;
    }
    CommandLine.archiveName = path("MISSING.ZRV");
    EXPECT_EXIT(findFirstHeader(), testing::ExitedWithCode(2),
                testing::EndsWith(onHost(std::string(FatalError[errArchiveNotFound]) + " : '" + path("MISSING.ZRV") + "'\n")));
}

// Adding one file the way the add command does: placeholder header, freezing, completion.
class NewMember : public HeaderFiles {
protected:
    void SetUp() override {
        HeaderFiles::SetUp();
        // The context gets pointers to the names, not copies, so it quotes whatever add and
        // openArchive put into FileState later.
        coder_->readingName = &FileState.readingName;
        coder_->writingName = &FileState.writingName;
    }
    // Needs openArchive, or another output attached to archive_, first. The placeholder is written
    // before freezing because the packed size and CRC are known only afterwards; it keeps the
    // place that finishHeader fills in. The counters in EngineIo start from 0 for each member, and
    // remaining is set from the header, so initHeader has to come before them.
    void add(const std::string& file, const std::string& name) {
        openFile(file, member_, platform::OpenMode::read);
        FileState.memberStream = &member_;
        FileState.readingName = path(file);
        initHeader(name, 0x20, memberFacts(), newHeader);
        writeHeader(newHeader);
        EngineIoRecord& io = coder_->EngineIo;
        io.input = &member_;
        io.output = &archive_;
        io.remaining = newHeader.originalSize();
        io.packedSize = 0;
        io.crc = 0;
        io.frozenSize = 0;
        freezeMember(*coder_);
        finishHeader(newHeader, *coder_);
    }
    void openArchive() {
        openFile("NEW.ZRV", archive_, platform::OpenMode::createReadWrite);
        FileState.tempArchiveStream = &archive_;
        FileState.tempArchiveName = path("NEW.ZRV");
        FileState.writingName = path("NEW.ZRV");
    }
    // What the file open as member_ is, as the add command takes it down at the open.
    platform::FileFacts memberFacts() {
        platform::FileFacts facts;
        EXPECT_EQ(platform::fileFacts(member_.handle(), facts), platform::Status::ok);
        return facts;
    }
    // Returns void so that ASSERT_EQ can be used; the stream is therefore handed back through the
    // parameter.
    void openFile(const std::string& name, platform::Stream& stream, platform::OpenMode mode) {
        ASSERT_EQ(platform::Stream::open(path(name), mode, stream), platform::Status::ok);
    }
    // Melts the member behind the header at the start of NEW.ZRV back into a byte string.
    Bytes meltBack() {
        // The archive is closed before it is opened again by name, and out before BACK is read, so
        // that both are complete on disk. The header goes into oldHeader, which leaves newHeader
        // intact for the caller's comparisons. The CRC counted while melting must equal the stored
        // one.
        archive_.close();
        platform::Stream archive, out;
        openFile("NEW.ZRV", archive, platform::OpenMode::read);
        EXPECT_TRUE(readHeader(archive, oldHeader));
        openFile("BACK", out, platform::OpenMode::createWrite);
        EngineIoRecord& io = coder_->EngineIo;
        io.input = &archive;
        io.output = &out;
        io.remaining = oldHeader.originalSize();
        io.crc = 0;
        meltMember(*coder_);
        out.close();
        EXPECT_EQ(io.crc, oldHeader.crc());
        return read("BACK");
    }

    platform::Stream member_, archive_;
    // The adding command's context, quoting the files that the command names.
    const std::unique_ptr<CoderContext> coder_ = std::make_unique<CoderContext>();
};

TEST_F(NewMember, CompressibleFileIsFrozen) {
    Bytes text;
    // The pattern is 16 characters long without its closing zero, hence the remainder by 16.
    for (int i = 0; i < 3000; ++i) text.push_back(static_cast<uint8_t>("repetitive text "[i % 16]));
    write("IN.TXT", text);
    openArchive();
    add("IN.TXT", "IN.TXT");
    EXPECT_EQ(newHeader.method(), "-zv1-");
    EXPECT_EQ(newHeader.originalSize(), text.size());
    EXPECT_LT(newHeader.packedSize(), text.size());
    EXPECT_EQ(newHeader.crc(), crcUpdate(0, text.data(), text.size()));
    EXPECT_EQ(newHeader.bytes[1], headerChecksum(newHeader));
    // Completing the header goes back to the start of the member, yet the stream must end up
    // behind the packed data, where a next member would go.
    EXPECT_EQ(archive_.tell(), static_cast<int64_t>(newHeader.length() + newHeader.packedSize()));
    EXPECT_EQ(meltBack(), text);
    // The header on disk is the completed one, not the placeholder.
    const Bytes archive = read("NEW.ZRV");
    EXPECT_EQ(Bytes(archive.begin(), archive.begin() + newHeader.length()),
              Bytes(newHeader.bytes, newHeader.bytes + newHeader.length()));
}

TEST_F(NewMember, IncompressibleAndEmptyFilesAreStored) {
    Bytes noise;
    uint32_t state = 12345;
    for (int i = 0; i < 5000; ++i) {
        // The top byte is taken because the low bits of such a generator repeat after short
        // cycles, and a repeating sequence could be packed after all.
        state = state * 1103515245 + 12345;
        noise.push_back(static_cast<uint8_t>(state >> 24));
    }
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {{"random bytes", noise}, {"an empty file", {}}, {"one byte", {0x41}}};
    for (const auto& c : cases) {
        write("IN.BIN", c.data);
        openArchive();
        add("IN.BIN", "IN.BIN");
        EXPECT_EQ(newHeader.method(), "-zv0-") << c.what;
        EXPECT_EQ(newHeader.packedSize(), c.data.size());
        EXPECT_EQ(newHeader.originalSize(), c.data.size());
        EXPECT_EQ(newHeader.crc(), crcUpdate(0, c.data.data(), c.data.size()));
        archive_.close();
        // The archive ends right behind the stored copy: no trace of the packed bytes.
        const Bytes archive = read("NEW.ZRV");
        // ASSERT, as the iterators below would run past the end of an archive that is too short.
        // With a 30-byte header the empty file gives 30 bytes and the single byte 31.
        ASSERT_EQ(archive.size(), newHeader.length() + c.data.size()) << c.what;
        EXPECT_EQ(Bytes(archive.begin(), archive.begin() + newHeader.length()),
                  Bytes(newHeader.bytes, newHeader.bytes + newHeader.length()));
        EXPECT_EQ(Bytes(archive.begin() + newHeader.length(), archive.end()), c.data);
    }
}

TEST_F(NewMember, InitHeaderBuildsTheFields) {
    write("IN.TXT", Bytes(10, 'x'));
    openFile("IN.TXT", member_, platform::OpenMode::read);
    FileState.memberStream = &member_;
    initHeader("SUB\\IN.TXT", 0x21, memberFacts(), newHeader);
    // Size counts everything behind the first two bytes: 20 fixed, 10 of name, 2 of CRC. The
    // method starts as -zv1- and the packed size as 0; both are provisional until the header is
    // completed.
    EXPECT_EQ(newHeader.size(), 22 + 10);
    EXPECT_EQ(newHeader.nameLength(), 10);
    EXPECT_EQ(newHeader.method(), "-zv1-");
    EXPECT_EQ(newHeader.originalSize(), 10u);
    EXPECT_EQ(newHeader.packedSize(), 0u);
    EXPECT_EQ(newHeader.attributes(), 0x21);
    // Freezing reads from the current position, so the member must still stand at its first byte.
    EXPECT_EQ(member_.tell(), 0);
    EXPECT_TRUE(newHeader.hasCrc());
    // A failed attribute query is stored as 0; an over-long name never overflows the header.
    initHeader(std::string(90, 'N'), 0x8000, memberFacts(), newHeader);
    EXPECT_EQ(newHeader.attributes(), 0);
    EXPECT_EQ(newHeader.size(), maxHeaderSize);
    EXPECT_EQ(newHeader.length(), 100u);
}

TEST_F(NewMember, FailingHeaderRewriteIsFatal) {
    write("IN.TXT", Bytes(100, 'x'));
    auto addToFullDisk = [&] {
        // On Linux /dev/full opens normally, but every write to it fails as if the disk had no
        // space left.
        archive_.attach(::open("/dev/full", O_WRONLY | O_CLOEXEC));  // the program itself opens no devices
        FileState.tempArchiveStream = &archive_;
        FileState.tempArchiveName = "TEMP.ZRV";
        FileState.writingName = "TEMP.ZRV";
        add("IN.TXT", "IN.TXT");
    };
    EXPECT_EXIT(addToFullDisk(), testing::ExitedWithCode(2),
                testing::EndsWith(onHost(std::string(FatalError[errCannotWrite]) + " : 'TEMP.ZRV'\n")));
}

}  // namespace
