// The CP866 table and the conversions built on it, checked against the C library's own
// CP866 converter.
#include "platform/codepage.h"

#include <iconv.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/hex_text.h"

namespace {

using testsupport::hexBytes;

// One CP866 byte as UTF-8, converted by iconv.
std::string iconvUtf8Of(iconv_t converter, unsigned char byte) {
    // iconv moves the pointers forward and counts the lengths down as it converts, so it gets
    // copies of both and the array starts stay known.
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    // Null buffers put the converter back in its initial state. One converter serves all 256
    // bytes, so a failed conversion must leave nothing behind for the next.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return "<error>";
    // What is left of the 8 bytes gives the length: a Cyrillic letter leaves 6, so 2 are taken.
    // The explicit length also keeps byte 0, whose UTF-8 form is a single NUL.
    return std::string(out, sizeof out - outLeft);
}

TEST(Cp866Table, EveryByteAgreesWithIconv) {
    iconv_t converter = iconv_open("UTF-8", "CP866");
    // iconv_open reports failure as -1, not as null. The assertion ends the test before such a
    // value reaches iconv.
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << "the C library has no CP866 converter";
    for (int b = 0; b < 256; ++b) {
        // Built by count, so byte 0 gives a string of one NUL and not an empty one.
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(hexBytes(platform::cp866ToUtf8(byte)), hexBytes(iconvUtf8Of(converter, b)))
            << "byte 0x" << std::hex << b;
    }
    iconv_close(converter);
}

// All 256 bytes go through in one string, NUL included. Two bytes sharing one UTF-8 form could not
// both come back.
TEST(Cp866Table, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const auto back = platform::utf8ToCp866(platform::cp866ToUtf8(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(hexBytes(*back), hexBytes(all));
}

TEST(Cp866Literal, GivesTheCp866BytesTerminated) {
    struct Row {
        const char* description;
        const char* literal;
        std::string bytes;
    };
    const Row rows[] = {
        {"ASCII passes unchanged", "Read only!"_cp866, "Read only!"},
        {"upper and lower Cyrillic", "Файл не найд."_cp866, "\x94\xA0\xA9\xAB \xAD\xA5 \xAD\xA0\xA9\xA4."},
        {"the second lower-case block", "рстуфхцчшщъыьэюя"_cp866,
         "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"},
        {"Ё, ё, № and the shades", "Ёё№░▒▓"_cp866, "\xF0\xF1\xFC\xB0\xB1\xB2"},
        {"a line break inside", "\nНеудача"_cp866, "\n\x8D\xA5\xE3\xA4\xA0\xE7\xA0"},
        {"empty", ""_cp866, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(hexBytes(std::string(row.literal)), hexBytes(row.bytes)) << row.description;
        // strlen stops at the first NUL, so equal lengths show that the terminator stands right
        // after the last converted byte.
        EXPECT_EQ(std::strlen(row.literal), row.bytes.size()) << row.description;
    }
}

TEST(Utf8ToCp866, ConvertsTextThatHasAForm) {
    EXPECT_EQ(platform::utf8ToCp866("Привет, DOS"), std::string("\x8F\xE0\xA8\xA2\xA5\xE2, DOS"));
    EXPECT_EQ(platform::utf8ToCp866(""), std::string());
    EXPECT_EQ(platform::utf8ToCp866("\xC2\xA0"), std::string("\xFF"));  // no-break space
}

TEST(Utf8ToCp866, RefusesCharactersWithoutAFormAndMalformedText) {
    struct Row {
        const char* description;
        std::string utf8;
    };
    // The overlong rows decode to characters that do have a form: C1 81 gives (1 << 6) + 1 = 0x41,
    // the letter A, and E0 90 90 gives U+0410. Looking up the decoded value alone would accept
    // them, so the length of the sequence must be checked too.
    const Row rows[] = {
        {"a CJK character", "\xE6\x97\xA5"},
        {"the euro sign", "\xE2\x82\xAC"},
        {"a character outside the BMP", "\xF0\x9F\x98\x80"},
        {"Latin-1 e acute", "\xC3\xA9"},
        {"a byte that never begins UTF-8", "A\xFF"},
        {"a lone continuation byte", "\x80"},
        {"a two-byte sequence cut short at the end", "\xD0"},
        {"a three-byte sequence cut short at the end", "\xE2\x82"},
        {"a lead byte followed by ASCII", "\xD0" "A"},
        {"an overlong form of A", "\xC1\x81"},
        {"an overlong form of NUL", "\xC0\x80"},
        {"an overlong three-byte form of U+0410", "\xE0\x90\x90"},
        {"an overlong four-byte form of A", "\xF0\x80\x81\x81"},
        {"a five-byte lead", "\xF8\x88\x80\x80\x80"},
        {"an encoded surrogate", "\xED\xA0\x80"},
    };
    for (const Row& row : rows)
        EXPECT_FALSE(platform::utf8ToCp866(row.utf8).has_value()) << row.description;
}

}  // namespace
