// Commands l and v: the member lines column by column, the totals line and "no file".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/names.h"
#include "core/pattern_table.h"
#include "core/records.h"
#include "ops/list.h"
#include "platform/codepage.h"
#include "tests/support/captured_handle.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One archive member as archiveOf writes it. Initialisers give the packed size before the original
// one, while the listing prints the original first: {"FILE.TXT", 1000, 2000} shows as 2000, 1000
// and 50.0%.
struct Member {
    std::string name;
    uint32_t packed = 0, original = 0;
    uint16_t attributes = 0x20;
    // When false, archiveOf leaves the two CRC bytes out of the header, and the listing prints
    // **** in that column.
    bool withCrc = true;
    uint16_t crc = 0xABCD;
    uint16_t time = 0x6474, date = 0x12EF;  // 1989-07-15 12:35:40
};

// Builds an archive in memory: for each member a size byte, a checksum byte, the header body and
// the data, then a closing zero. The body takes 22 bytes plus the name, or 20 plus the name
// without a CRC. Its size has to fit one byte, so a name with a CRC can have at most 233
// characters.
Bytes archiveOf(const std::vector<Member>& members) {
    Bytes out;
    for (const Member& m : members) {
        Bytes body = {'-', 'z', 'v', '1', '-'};
        auto put = [&](uint32_t v, int n) {
            // Lowest byte first: put(1000, 4) appends E8 03 00 00.
            for (int i = 0; i < n; ++i) body.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        put(m.packed, 4);
        put(m.original, 4);
        put(m.time, 2);
        put(m.date, 2);
        put(m.attributes, 2);
        body.push_back(static_cast<uint8_t>(m.name.size()));
        body.insert(body.end(), m.name.begin(), m.name.end());
        if (m.withCrc) put(m.crc, 2);
        // The sum covers the body alone, not the size and checksum bytes in front of it, and just
        // its low byte is stored.
        unsigned sum = 0;
        for (uint8_t b : body) sum += b;
        out.push_back(static_cast<uint8_t>(body.size()));
        out.push_back(static_cast<uint8_t>(sum));
        out.insert(out.end(), body.begin(), body.end());
        // Filler instead of real packed data. Its length must equal the packed size in the header,
        // or the next header would not stand where that size puts it.
        out.insert(out.end(), m.packed, 0x55);
    }
    // A zero where the next header's size byte would stand marks the end of the archive.
    out.push_back(0);
    return out;
}

// Kept in CP866 because CapturedHandle::text() returns the output in that code page. lines() also
// searches for this text to find where the member lines begin.
const std::string heading =
    std::string("  Имя           Оригинал    Архив   % от    Дата     Время  Атр. Тип   CRC\n"_cp866) +
    "--------------  --------  -------- ------ -------- -------- ---- ----- ----\n";

class Listing : public testing::Test {
protected:
    // Patterns and switches live in global records, so they are reset here; otherwise switch x set
    // by one test would change the listings of the next.
    void SetUp() override {
        resetRecords();
        usePatterns({"*.*"});
    }

    void usePatterns(const std::vector<std::string>& words) {
        // SetUp has already added *.*, so the old patterns must go first; with *.* left in place,
        // NothingSelected would still list A.TXT.
        CommandLine.PatternTable.clear();
        CommandLine.literalPatterns.clear();
        CommandLine.wildcardPatterns.clear();
        CommandLine.patternCount = 0;
        for (const std::string& word : words) addPattern(word);
    }
    // The listing of an archive holding the members; the archive file gets the time stamp
    // 2001-02-03 04:05:06 local time.
    std::string list(const std::vector<Member>& members) {
        const std::string path = dir_.file("T.ZRV");
        const Bytes bytes = archiveOf(members);
        testsupport::writeHostFile(path, bytes);
        // The stamp is set after the write, which would itself change the file's time. The totals
        // line shows it as 1-02-03 4:05:06.
        std::system(("touch -t 200102030405.06 " + path).c_str());
        CommandLine.archiveName = path;
        testsupport::CapturedHandle out(1);
        listArchive();
        return out.text();
    }
    // The member lines only: what stands between the heading and the totals.
    std::string lines(const std::vector<Member>& members) {
        const std::string all = list(members);
        const std::size_t start = all.find(heading);
        // The newline at the end tells the closing rule from the one in the heading, which has the
        // same first six groups but goes on with three more columns.
        const std::size_t end = all.find("--------------  --------  -------- ------ -------- --------\n");
        // EXPECT rather than ASSERT, since ASSERT can be used only in functions that return void.
        EXPECT_NE(start, std::string::npos);
        EXPECT_NE(end, std::string::npos);
        return all.substr(start + heading.size(), end - start - heading.size());
    }

    testsupport::TempDir dir_;
};

TEST_F(Listing, WholeListing) {
    // The total percentage comes from the summed sizes, 4000 / 6000 = 66.7, not from the average
    // of 50.0 and 75.0. Without switch x, the directory of SUB\B.TXT is dropped and a + stands
    // before the name.
    const std::string expected = std::string("Листинг архива:      '"_cp866) + dir_.file("T.ZRV") + "'\n\n" + heading +
        "  FILE.TXT          2000      1000  50.0% 89-07-15 12:35:40 a--w -zv1- ABCD\n"
        "+ B.TXT             4000      3000  75.0% 89-07-15 12:35:40 a--w -zv1- ABCD\n"
        "--------------  --------  -------- ------ -------- --------\n"
        "     2 files        6000      4000  66.7%  1-02-03  4:05:06\n";
    EXPECT_EQ(list({{"FILE.TXT", 1000, 2000}, {"SUB\\B.TXT", 3000, 4000}}), expected);
}

TEST_F(Listing, FullNamesWithSwitchX) {
    SwitchFlags.flagX = 1;
    EXPECT_EQ(lines({{"SUB\\FILE.TXT", 5, 10}}),
              "SUB\\FILE.TXT\n"
              "                      10         5  50.0% 89-07-15 12:35:40 a--w -zv1- ABCD\n");
}

TEST_F(Listing, MemberLineColumns) {
    Member noCrc{"OLD.TXT", 3, 3};
    noCrc.withCrc = false;
    // The figures of a member of 2 bytes packed to 1, under a name that stands above them.
    const std::string figures = "                       2         1  50.0% 89-07-15 12:35:40 a--w -zv1- ABCD\n";
    // Each row is listed as an archive of one member. The attribute rows show the bits one by one:
    // 0x21 gives a--o, 0x07 gives -sho, and 0x18 changes nothing. The name column holds 12
    // characters, so a name of 13 pushes the figures to the next line.
    const struct {
        const char* what;
        Member member;
        std::string line;
    } cases[] = {
        {"attributes 0x21", {"A", 1, 1, 0x21}, "  A                    1         1 100.0% 89-07-15 12:35:40 a--o -zv1- ABCD\n"},
        {"attributes 0x00", {"A", 1, 1, 0x00}, "  A                    1         1 100.0% 89-07-15 12:35:40 ---w -zv1- ABCD\n"},
        {"attributes 0x07", {"A", 1, 1, 0x07}, "  A                    1         1 100.0% 89-07-15 12:35:40 -sho -zv1- ABCD\n"},
        {"attributes 0x18", {"A", 1, 1, 0x18}, "  A                    1         1 100.0% 89-07-15 12:35:40 ---w -zv1- ABCD\n"},
        {"size 0", {"E", 0, 0}, "  E                    0         0   0.0% 89-07-15 12:35:40 a--w -zv1- ABCD\n"},
        {"packed above original", {"G", 150, 100}, "  G                  100       150 150.0% 89-07-15 12:35:40 a--w -zv1- ABCD\n"},
        {"no CRC field", noCrc, "  OLD.TXT              3         3 100.0% 89-07-15 12:35:40 a--w -zv1- ****\n"},
        {"a percent sign in the name", {"100%.TXT", 1, 2}, "  100%.TXT             2         1  50.0% 89-07-15 12:35:40 a--w -zv1- ABCD\n"},
        {"a name that fills its column", {"ABCDEFGH.TXT", 1, 2},
         "  ABCDEFGH.TXT         2         1  50.0% 89-07-15 12:35:40 a--w -zv1- ABCD\n"},
        {"a name wider than its column stands on its own line", {"ABCDEFGHI.TXT", 1, 2},
         "  ABCDEFGHI.TXT\n" + figures},
        {"a wide name stored with a directory", {"SUB\\CHANGELOG.DEBIAN.GZ", 1, 2},
         "+ CHANGELOG.DEBIAN.GZ\n" + figures},
        {"a name of 76 characters, whole", {std::string(76, 'N'), 1, 2}, "  " + std::string(76, 'N') + "\n" + figures},
    };
    for (const auto& c : cases) EXPECT_EQ(lines({c.member}), c.line) << c.what;
}

TEST_F(Listing, NothingSelected) {
    usePatterns({"*.C"});
    const std::string all = list({{"A.TXT", 1, 1}});
    // Compared to the very end of the output, so a totals line after "no file" would fail the
    // test. lines() cannot serve here, as it expects the closing rule.
    EXPECT_EQ(all.substr(all.find(heading) + heading.size()), "    no file\n");
    EXPECT_EQ(CommandLine.PatternTable[0].matchCount, 0);
}

TEST_F(Listing, DamagedHeaderEndsTheListing) {
    std::vector<Member> members = {{"A.TXT", 1, 1}, {"B.TXT", 1, 1}};
    const std::string path = dir_.file("T.ZRV");
    Bytes bytes = archiveOf(members);
    // The first header takes 29 bytes (size, checksum and a body of 22 + 5) and its data 1, so the
    // second header starts at 30 and its checksum is at 31. Flipping one bit is sure to make it
    // wrong.
    bytes[1 + 29 + 1] ^= 1;  // the second header's checksum
    testsupport::writeHostFile(path, bytes);
    CommandLine.archiveName = path;
    testsupport::CapturedHandle out(1);
    listArchive();
    const std::string all = out.text();
    // The member before the damage is still listed and counted in the totals.
    EXPECT_NE(all.find("     1 files "), std::string::npos) << all;
    EXPECT_EQ(all.find("B.TXT"), std::string::npos);
}

}  // namespace
