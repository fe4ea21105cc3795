// Code page 866, the program's own character set, and its conversion to the host's charset.
// The program's texts are written in UTF-8 in the sources and turned into CP866 bytes at
// compile time by the _cp866 literal; at run time they go back to the host's charset only
// at the edges (console, command line, environment, file names).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Unicode code points of the CP866 bytes 0x80..0xFF (0x00..0x7F are ASCII).
inline constexpr std::array<char32_t, 128> cp866HighHalf = {
    // 0x80..0x9F: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425,
    0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0..0xAF: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A,
    0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0..0xDF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551,
    0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0..0xEF: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A,
    0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0..0xFF
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7,
    0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// The CP866 byte of a code point, or nothing when it has none.
constexpr std::optional<uint8_t> cp866ByteOf(char32_t c) {
    if (c < 0x80) return static_cast<uint8_t>(c);
    for (std::size_t i = 0; i < cp866HighHalf.size(); ++i)
        if (cp866HighHalf[i] == c) return static_cast<uint8_t>(0x80 + i);
    return std::nullopt;
}

// Decodes one UTF-8 sequence at text[i], advancing i; nothing when it is malformed.
constexpr std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= text.size()) return std::nullopt;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    const char32_t least = extra == 0 ? 0 : extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (c < least) return std::nullopt;  // an overlong form is malformed
    i += extra + 1;
    return c;
}

// UTF-8 text to CP866 bytes; nothing when a character has no CP866 form.
std::optional<std::string> utf8ToCp866(std::string_view utf8);
// CP866 bytes to UTF-8 text.
std::string cp866ToUtf8(std::string_view cp866);

// True when the locale's charset is UTF-8: only then are texts converted at the edges.
bool hostIsUtf8();
// The program's CP866 text in the host's charset, and back (nothing when it has no CP866 form).
std::string toHostText(std::string_view cp866);
std::optional<std::string> fromHostText(std::string_view host);

// A string literal in the sources held as its CP866 bytes, made at compile time.
template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    constexpr Utf8Literal(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
    }
};

template <Utf8Literal Text>
struct Cp866Literal {
    static constexpr std::size_t length() {
        std::string_view utf8(Text.bytes, sizeof(Text.bytes) - 1);
        std::size_t n = 0;
        for (std::size_t i = 0; i < utf8.size(); ++n)
            if (!decodeUtf8(utf8, i)) throw "malformed UTF-8 in a text";
        return n;
    }
    static constexpr auto bytes = [] {
        std::array<char, length() + 1> out{};
        std::string_view utf8(Text.bytes, sizeof(Text.bytes) - 1);
        std::size_t n = 0;
        for (std::size_t i = 0; i < utf8.size();) {
            auto b = cp866ByteOf(*decodeUtf8(utf8, i));
            if (!b) throw "a text character without a CP866 form";
            out[n++] = static_cast<char>(*b);
        }
        return out;
    }();
};

}  // namespace platform

// "Текст"_cp866 is the text's CP866 bytes, NUL-terminated, in static storage.
template <platform::Utf8Literal Text>
constexpr const char* operator""_cp866() {
    return platform::Cp866Literal<Text>::bytes.data();
}
