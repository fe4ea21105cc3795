/*
 * Decides whether a stored name can become a DOS file of the same name. Both stub tests rest on
 * isDosName, which checks one 8.3 part; the large stub's test first splits the name at its
 * separators and puts the parts through it one after another.
 */
#include "sfx/dos_names.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "core/names.h"
#include "platform/path.h"

namespace {

bool isRefusedInName(unsigned char c) {
    constexpr std::string_view refused = "\"*+,./:;<=>?[\\]| ";
    return c < 0x20 || refused.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isPart(std::string_view part, std::size_t longest) {
    if (part.empty() || part.size() > longest) return false;
    for (const char c : part)
        if (isRefusedInName(static_cast<unsigned char>(c))) return false;
    return true;
}

// DOS opens its devices under these names, whatever the extension, instead of a file.
bool isDeviceName(std::string_view base) {
    // The caller passes the part before the dot, so CON.TXT is caught as well as CON, in either
    // case of letters.
    constexpr std::string_view devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                            "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    std::string upper(base);
    upcaseName(upper);
    return std::find(std::begin(devices), std::end(devices), upper) != std::end(devices);
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Where the part that begins at start ends: at the next separator that is not the second byte
// of a two-byte character, or at the end.
std::size_t partEnd(std::string_view name, std::size_t start) {
    platform::NameCursor c(name, start);
    while (!c.atEnd() && !isSeparator(c.single())) c.next();
    return c.position();
}

}  // namespace

bool isDosName(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    if (!isPart(base, 8) || isDeviceName(base)) return false;
    // The split is at the first dot, so A.B.C leaves B.C as extension and fails on its dot, and a
    // name that ends in its dot fails on the empty extension.
    return dot == std::string_view::npos || isPart(name.substr(dot + 1), 3);
}

bool smallStubCanCreate(std::string_view name) { return name == "!" || isDosName(name); }

bool largeStubCanCreate(std::string_view name) {
    if (name == "!") return true;
    std::size_t start = 0;
    // Skips what the stub drops in front: C:\DIR\A.TXT starts at DIR.
    while (start < name.size()) {
        if (isSeparator(name[start]))
            ++start;
        else if (start + 1 < name.size() && name[start + 1] == ':')
            start += 2;
        else
            break;
    }
    while (true) {
        const std::size_t end = partEnd(name, start);
        const std::string_view part = name.substr(start, end - start);
        // A name that ends in a separator leaves an empty last part and is refused, as is a last
        // part of one dot.
        if (end == name.size()) return part == ".." || isDosName(part);
        if (part != "." && part != ".." && !isDosName(part)) return false;
        start = end + 1;
    }
}
