#include "platform/codepage.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace platform {

std::optional<std::string> utf8ToCp866(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = decodeUtf8(utf8, i);
        if (!c) return std::nullopt;
        const auto b = cp866ByteOf(*c);
        if (!b) return std::nullopt;
        out.push_back(static_cast<char>(*b));
    }
    return out;
}

std::string cp866ToUtf8(std::string_view cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (const char ch : cp866) {
        const auto b = static_cast<uint8_t>(ch);
        if (b < 0x80) {
            out.push_back(ch);
            continue;
        }
        const char32_t c = cp866HighHalf[b - 0x80];
        if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

namespace {

// The codeset part of a locale name ("ru_RU.UTF-8@euro" gives "UTF-8") names UTF-8.
bool namesUtf8Codeset(std::string_view locale) {
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view codeset = locale.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    std::string folded;
    for (const char c : codeset)
        if (c != '-') folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return folded == "utf8";
}

// The locale that decides the character type, as setlocale would pick it from the environment.
std::string_view localeOfCharacterType() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

}  // namespace

bool hostIsUtf8() {
    static const bool utf8 = [] {
        // A locale that names UTF-8 but is not installed still means a UTF-8 terminal and
        // UTF-8 file names; only the C library cannot tell it.
        // The environment's locale is looked at beside the process's, which stays as it is.
        const locale_t chosen = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (!chosen) return namesUtf8Codeset(localeOfCharacterType());
        const char* charset = ::nl_langinfo_l(CODESET, chosen);
        const bool utf8 = charset && (std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "utf8") == 0);
        ::freelocale(chosen);
        return utf8;
    }();
    return utf8;
}

std::string toHostText(std::string_view cp866) {
    return hostIsUtf8() ? cp866ToUtf8(cp866) : std::string(cp866);
}

std::optional<std::string> fromHostText(std::string_view host) {
    if (!hostIsUtf8()) return std::string(host);
    return utf8ToCp866(host);
}

}  // namespace platform
