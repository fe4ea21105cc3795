// The builder's pieces: the EXE header, the patch fields, name cutting, the output name, the
// key-word limit, and the stub images as the first-header search sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/member_header.h"
#include "sfx/builder.h"
#include "sfx/stub_images.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint16_t word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// A header written by this system for name, with a CRC field.
MemberHeader headerFor(const std::string& name, uint16_t crc = 0xBEEF) {
    MemberHeader h;
    h.bytes[headerField::size] = static_cast<uint8_t>(22 + name.size());
    std::memcpy(h.bytes + headerField::method, "-zv1-", 5);
    h.setPackedSize(7);
    h.setOriginalSize(9);
    h.bytes[headerField::attributes] = 0x20;
    h.bytes[headerField::nameLength] = static_cast<uint8_t>(name.size());
    std::memcpy(h.bytes + headerField::name, name.data(), name.size());
    h.setCrc(crc);
    h.bytes[headerField::checksum] = headerChecksum(h);
    return h;
}

Bytes bytesOf(const MemberHeader& h) { return Bytes(h.bytes, h.bytes + h.length()); }

TEST(SfxExeHeader, FieldsStartTheStubLikeACom) {
    const StubImage& large = largeStubImage();
    const uint32_t size = exeHeaderLength + static_cast<uint32_t>(large.length);
    const auto h = sfxExeHeader(size, large);
    EXPECT_EQ(h[0], 'M');
    EXPECT_EQ(h[1], 'Z');
    EXPECT_EQ(word(&h[2]), size % 512);
    EXPECT_EQ(word(&h[4]), (size + 511) / 512);
    EXPECT_EQ(word(&h[6]), 0);        // no relocations
    EXPECT_EQ(word(&h[8]), 2);        // 32-byte header
    EXPECT_EQ(word(&h[10]), large.workParagraphs);
    EXPECT_EQ(word(&h[12]), 0xFFFF);  // never 0/0: that loads the program high
    EXPECT_EQ(word(&h[14]), 0xFFF0);
    EXPECT_EQ(word(&h[16]), large.initialSp);
    EXPECT_EQ(word(&h[18]), 0);
    EXPECT_EQ(word(&h[20]), 0x0100);
    EXPECT_EQ(word(&h[22]), 0xFFF0);
    EXPECT_EQ(word(&h[24]), 0x001E);
    for (int i = 26; i < 32; ++i) EXPECT_EQ(h[i], 0) << i;
}

TEST(SfxExeHeader, PagesAndLastPageBytes) {
    const struct {
        uint32_t size;
        uint16_t lastPage, pages;
    } rows[] = {{1869, 333, 4}, {512, 0, 1}, {513, 1, 2}, {65153 + 32, (65153 + 32) % 512, (65153 + 32 + 511) / 512}};
    for (const auto& row : rows) {
        const auto h = sfxExeHeader(row.size, smallStubImage());
        EXPECT_EQ(word(&h[2]), row.lastPage) << row.size;
        EXPECT_EQ(word(&h[4]), row.pages) << row.size;
    }
}

TEST(SfxStubImages, WorkAreasAndStacks) {
    // The small stub starts with SP = 100h (its stack moves into the work area later); the
    // large one's header puts the stack at the end of its work area, away from the tail.
    EXPECT_EQ(smallStubImage().initialSp, 0x100);
    const StubImage& large = largeStubImage();
    const uint32_t workStart = (0x100 + static_cast<uint32_t>(large.length) + 15) / 16 * 16;
    EXPECT_GT(large.initialSp, workStart);
    EXPECT_LE(large.initialSp, workStart + large.workParagraphs * 16u);
    // The work areas hold at least the tree arrays, the window and (large) the input buffer.
    EXPECT_GE(smallStubImage().workParagraphs * 16u, 628u * 2 + 941 * 2 + 627 * 2 + 4096);
    EXPECT_GE(large.workParagraphs * 16u, 628u * 2 + 941 * 2 + 627 * 2 + 4096 + 16384);
}

TEST(SfxStubImages, HeaderBuffers) {
    // The small stub takes an 8.3 name and its CRC; the large one every header the reader passes.
    EXPECT_EQ(smallStubImage().longestHeader, 22 + 12);
    EXPECT_GE(largeStubImage().longestHeader, 22 + maxStoredNameLength);
}

TEST(SfxStubImages, HeadsHoldThePatchFields) {
    const StubImage& small = smallStubImage();
    EXPECT_EQ(small.bytes[0], 0xEB);  // short jump
    EXPECT_EQ(word(small.bytes + imageParagraphsOffset), (small.length + 256 + 15) / 16);
    const StubImage& large = largeStubImage();
    EXPECT_EQ(large.bytes[0], 0xE9);  // near jump
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(large.bytes) + 0x2A, 22), "Rename to             ");
    EXPECT_EQ(large.bytes[0x40], 0);
}

TEST(SfxPatch, ImageParagraphsCountWholeParagraphs) {
    const struct {
        uint32_t total;
        uint16_t paragraphs;
    } rows[] = {{1263 + 0, 95}, {1263 + 2, 96}, {65152, 4088}, {65153, 4089}, {0x10000, 0x1010}};
    for (const auto& row : rows) {
        const Bytes image = patchedSmallStub(row.total);
        EXPECT_EQ(word(image.data() + 2), row.paragraphs) << row.total;
        EXPECT_EQ(image.size(), smallStubImage().length);
        EXPECT_TRUE(std::equal(image.begin() + 4, image.end(), smallStubImage().bytes + 4));
    }
}

TEST(SfxPatch, OwnNameGoesOverTheBlanks) {
    const Bytes image = patchedLargeStub("DATA.EXE");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + 0x2A, 23), std::string("Rename to DATA.EXE    \0", 23));
    const Bytes full = patchedLargeStub("ABCDEFGH.EXE");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(full.data()) + 0x34, 13), std::string("ABCDEFGH.EXE\0", 13));
}

TEST(SfxNames, DirectoriesAreCutOff) {
    const struct {
        const char* stored;
        const char* kept;
    } rows[] = {
        {"SUB\\DIR\\FILE.TXT", "FILE.TXT"},
        {"FILE.TXT", "FILE.TXT"},
        {"\\TOP\\F.TXT", "F.TXT"},
        {"A/B.TXT", "A/B.TXT"},      // only a backslash separates stored directories
        {"C:F.TXT", "C:F.TXT"},
        {"A/B\\C:D.TXT", "C:D.TXT"},
        {"\x80\\X.TXT", "\x80\\X.TXT"},  // a backslash that is a second byte is no separator
    };
    for (const auto& row : rows) {
        MemberHeader h = headerFor(row.stored);
        cutToBareName(h);
        const MemberHeader want = headerFor(row.kept);
        EXPECT_EQ(bytesOf(h), bytesOf(want)) << row.stored;
    }
}

TEST(SfxNames, CutKeepsTheCrcBehindTheName) {
    MemberHeader h = headerFor("SUB\\DIR\\FILE.TXT", 0x1234);
    const int size = h.size();
    cutToBareName(h);
    EXPECT_EQ(h.size(), size - 8);
    EXPECT_EQ(h.nameLength(), 8);
    EXPECT_EQ(h.crc(), 0x1234);
    EXPECT_EQ(h.bytes[headerField::checksum], headerChecksum(h));
}

TEST(SfxNames, OutputName) {
    const struct {
        const char* archive;
        const char* home;
        bool exe;
        const char* output;
    } rows[] = {
        {"C:\\ARC\\DATA.ZRV", "", false, "DATA.COM"},
        {"C:\\ARC\\DATA.ZRV", "D:\\OUT\\", false, "D:\\OUT\\DATA.COM"},
        {"DATA.ZRV", "", true, "DATA.EXE"},
        {"LONGNAMEX.ZRV", "", true, "LONGNAME.EXE"},
        {"NOEXT", "", false, "NOEXT.COM"},
        {"DATA.COM", "", false, "DATA.COM"},
    };
    for (const auto& row : rows) EXPECT_EQ(sfxOutputName(row.archive, row.home, row.exe), row.output) << row.archive;
}

TEST(SfxKeyword, LongestKeepsTheFirstHeaderInReach) {
    EXPECT_EQ(longestKeyword(), lastFirstHeaderOffset - exeHeaderLength - largeStubImage().length - 1);
    EXPECT_EQ(longestKeyword(), 364u);  // with the large stub of 1643 bytes: a stub change updates this knowingly
}

// Everything in front of the members in each form, as the builder writes it.
Bytes prefixOf(bool large, const std::string& keyword) {
    Bytes prefix;
    const StubImage& stub = large ? largeStubImage() : smallStubImage();
    if (large) {
        const auto h = sfxExeHeader(exeHeaderLength + static_cast<uint32_t>(stub.length), stub);
        prefix.assign(h.begin(), h.end());
    }
    const Bytes image = large ? patchedLargeStub("ARC.EXE") : patchedSmallStub(70000);
    prefix.insert(prefix.end(), image.begin(), image.end());
    if (large) {
        prefix.insert(prefix.end(), keyword.begin(), keyword.end());
        prefix.push_back(0);
    }
    return prefix;
}

TEST(SfxFirstHeader, FoundRightBehindEveryPrefix) {
    const struct {
        bool large;
        std::string keyword;
    } rows[] = {{false, ""}, {true, ""}, {true, "SECRET"}, {true, std::string(longestKeyword(), 'K')}};
    for (const auto& row : rows) {
        Bytes file = prefixOf(row.large, row.keyword);
        const std::size_t at = file.size();
        const Bytes member = bytesOf(headerFor("A.TXT"));
        file.insert(file.end(), member.begin(), member.end());
        file.insert(file.end(), 7, 0x55);
        file.push_back(0);
        EXPECT_EQ(firstHeaderOffset(file.data(), file.size()), at) << row.large << row.keyword.size();
    }
}

TEST(SfxFirstHeader, KeywordOneTooLongHidesTheHeader) {
    Bytes file = prefixOf(true, std::string(longestKeyword() + 1, 'K'));
    const Bytes member = bytesOf(headerFor("A.TXT"));
    file.insert(file.end(), member.begin(), member.end());
    file.push_back(0);
    EXPECT_EQ(firstHeaderOffset(file.data(), file.size()), file.size());
}

TEST(SfxFirstHeader, NoStubByteLooksLikeAHeader) {
    // Whatever follows a stub image, no candidate position inside it passes the search.
    for (const StubImage* stub : {&smallStubImage(), &largeStubImage()}) {
        for (int fill : {0x00, 0xFF, 0x2D}) {
            Bytes bytes(stub->bytes, stub->bytes + stub->length);
            bytes.insert(bytes.end(), 120, static_cast<uint8_t>(fill));
            EXPECT_GE(firstHeaderOffset(bytes.data(), bytes.size()), stub->length - 7) << fill;
        }
    }
}

}  // namespace
