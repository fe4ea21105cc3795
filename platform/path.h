// DOS-form paths resolved onto the host's tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The host path of a DOS-form path: the drive prefix names the one host tree ("X:\A" is "/A",
// "X:A" is "A"), "\" and "/" separate components except after a lead byte, each existing
// component is found case-insensitively (an exact match first, else the first match in byte
// order), and a missing component keeps the spelling given, converted to the host's charset.
// A directory's names, once listed, answer later looks from memory, and a directory part, once
// resolved, is remembered: both for the run (see lookup_cache.h).
std::string hostPath(std::string_view dosPath);

// Where the last component of a DOS-form path begins: after its last separator, else after
// its drive prefix, else at 0.
std::size_t lastComponentStart(std::string_view dosPath);

// True for a byte that begins a two-byte character in the program's names.
constexpr bool isLeadByteOfName(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFD);
}

// A CP866 name as DOS compares names: ASCII letters upper-cased, the byte after a lead byte
// kept as it is.
std::string upperDosName(std::string_view name);

// Eight hex digits that tell the files this user's runs make for one directory (a DOS-form
// path, "" the current one) apart from those of other users and other directories: the same
// at every run, so that a run finds what an interrupted one left.
std::string userDirectoryTag(std::string_view dosDirectory);

// A host path quoted for /bin/sh.
std::string shellQuote(std::string_view hostText);

}  // namespace platform
