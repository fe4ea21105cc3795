#include "core/name_pattern.h"

#include <algorithm>
#include <cstring>

#include "core/names.h"

namespace {

// Byte i of a terminated string: 0 past its end.
unsigned char byteAt(std::string_view s, std::size_t i) {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

constexpr std::size_t formNameLength = 8, formExtensionLength = 3;

// One part (name or extension) of a whole pattern against the same part of a name, with the
// wildcards of the 11-character forms: "?" takes any one character, and also the end of a
// shorter name, as it takes a blank there; "*" takes the rest of the part.
bool matchPart(std::string_view pattern, std::string_view name) {
    for (std::size_t i = 0;; ++i) {
        const unsigned char p = byteAt(pattern, i), n = byteAt(name, i);
        if (p == '*') return true;
        if (p == 0 && n == 0) return true;
        if (p != '?' && p != n) return false;
    }
}

// The whole form of a name part: up to a NUL, upper-cased, with a dot after the name when it
// has no extension.
std::string wholeFormOf(std::string_view namePart) {
    std::string whole(namePart.substr(0, namePart.find('\0')));
    upcaseName(whole);
    if (whole.find('.') == std::string::npos) whole += '.';
    return whole;
}

}  // namespace

void formOfName(std::string_view bareName, char form[12]) {
    std::size_t p = 0;
    for (std::size_t k = 0; k < formNameLength; ++k) {
        const unsigned char c = byteAt(bareName, p);
        if (c == '*') {
            form[k] = '?';
        } else if (c == 0 || c == '.') {
            form[k] = ' ';
        } else {
            form[k] = static_cast<char>(c);
            ++p;
        }
    }
    while (byteAt(bareName, p) != 0 && byteAt(bareName, p) != '.') ++p;
    if (byteAt(bareName, p) == '.') ++p;
    for (std::size_t k = formNameLength; k < formNameLength + formExtensionLength; ++k) {
        const unsigned char c = byteAt(bareName, p);
        if (c == '*') {
            form[k] = '?';
        } else if (c == 0) {
            form[k] = ' ';
        } else {
            form[k] = static_cast<char>(c);
            ++p;
        }
    }
    form[11] = '\0';
}

ComparedName::ComparedName(std::string_view bareName) : whole(wholeFormOf(bareName)) { formOfName(bareName, form); }

std::string wholePatternOf(std::string_view namePart) {
    const std::string_view typed = namePart.substr(0, namePart.find('\0'));
    const std::size_t dot = std::min(typed.find('.'), typed.size());
    const bool longer = dot > formNameLength || (dot < typed.size() && typed.size() - dot - 1 > formExtensionLength);
    return longer ? wholeFormOf(typed) : std::string();
}

bool matchesName(const char* form, const std::string& whole, const ComparedName& name) {
    if (whole.empty()) return matchPattern(form, name.form);
    const std::size_t patternDot = whole.find('.'), nameDot = name.whole.find('.');
    const std::string_view pattern(whole), candidate(name.whole);
    return matchPart(pattern.substr(0, patternDot), candidate.substr(0, nameDot)) &&
           matchPart(pattern.substr(patternDot + 1), candidate.substr(nameDot + 1));
}

bool hasNameWildcard(const char* form, const std::string& whole) {
    if (whole.empty()) return std::strchr(form, '?') != nullptr;
    return whole.find_first_of("?*") != std::string::npos;
}

std::string patternKey(const char* form, const std::string& whole) {
    return whole.empty() ? 'f' + std::string(form) : 'w' + whole;
}

std::string nameKey(const ComparedName& name, bool whole) {
    return whole ? 'w' + name.whole : 'f' + std::string(name.form);
}

std::string patternText(const char* form, const std::string& whole) {
    if (whole.empty()) return joinPattern(form);
    // The dot that stands for no extension is not part of the name typed.
    return whole.find('.') == whole.size() - 1 ? whole.substr(0, whole.size() - 1) : whole;
}
