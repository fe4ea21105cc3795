#include "platform/codepage.h"

#include <langinfo.h>

#include <clocale>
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

bool hostIsUtf8() {
    static const bool utf8 = [] {
        std::setlocale(LC_CTYPE, "");
        const char* charset = nl_langinfo(CODESET);
        return charset && (std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "utf8") == 0);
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
