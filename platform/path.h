// DOS-form paths resolved onto the host's tree.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The host path of a DOS-form path: the drive prefix names the one host tree ("X:\A" is "/A",
// "X:A" is "A"), "\" and "/" separate components except after a lead byte, each existing
// component is found case-insensitively (an exact match first, else the first match in byte
// order), and a missing component keeps the spelling given, converted to the host's charset.
std::string hostPath(std::string_view dosPath);

// True for a byte that begins a two-byte character in the program's names.
constexpr bool isLeadByteOfName(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFD);
}

// A host path quoted for /bin/sh.
std::string shellQuote(std::string_view hostText);

}  // namespace platform
