// DOS-form paths resolved onto the host's tree.
#pragma once

#include <algorithm>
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

// A walk through a CP866 name by characters, for the walks that look for one-byte characters
// (letters, separators, ":"): a lead byte and the byte after it are one character, which is
// none of those.
class NameCursor {
public:
    explicit NameCursor(std::string_view name, std::size_t position = 0) : name_(name), position_(position) {}

    bool atEnd() const { return position_ >= name_.size(); }
    std::size_t position() const { return position_; }
    // The byte of a one-byte character; 0 for a two-byte one.
    char single() const { return isLeadByteOfName(name_[position_]) ? '\0' : name_[position_]; }
    // On to the next character; a lead byte at the end takes the walk to the end.
    void next() { position_ = std::min(position_ + (isLeadByteOfName(name_[position_]) ? 2 : 1), name_.size()); }

private:
    std::string_view name_;
    std::size_t position_;
};

// The length of the drive prefix ("X:") that a DOS-form path begins with, 0 for none: a ":"
// behind a lead byte is the second byte of a character.
constexpr std::size_t drivePrefixLength(std::string_view dosPath) {
    return dosPath.size() >= 2 && dosPath[1] == ':' && !isLeadByteOfName(dosPath[0]) ? 2 : 0;
}

// A CP866 name as DOS compares names: ASCII letters upper-cased, the byte after a lead byte
// kept as it is. In place, or as a copy.
std::string& upcaseDosName(std::string& name);
std::string upperDosName(std::string_view name);

// Eight hex digits that tell the files this user's runs make for one directory (a DOS-form
// path, "" the current one) apart from those of other users and other directories: the same
// at every run, so that a run finds what an interrupted one left.
std::string userDirectoryTag(std::string_view dosDirectory);

// A host path quoted for /bin/sh.
std::string shellQuote(std::string_view hostText);

}  // namespace platform
