// The names routines on arbitrary bytes: upcaseName, findChar and findLastChar, namePartStart,
// splitPattern and joinPattern, matchPattern and the whole-name comparison with its keys,
// compareNames, the code-page conversions and the path resolution. The first byte tells where the input splits into the two names a and b.
#include <cstring>
#include <string>

#include "core/name_pattern.h"
#include "core/names.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, so that results such as 5 one way and -3 the other
// still count as opposite.
int sign(int v) { return (v > 0) - (v < 0); }

// The length is compared first because the loop indexes both strings by the same position. A small
// letter left unchanged passes; what fails is a change to another byte, or a small letter turned
// into something other than its capital, as 'a' (97) into 'A' (65). The second call works on a
// copy, since upcaseName() changes its argument in place.
void checkUpcase(const std::string& name) {
    std::string upper = name;
    upcaseName(upper);
    fuzz::check(upper.size() == name.size(), "upcaseName changed the length");
    for (std::size_t i = 0; i < name.size(); ++i)
        fuzz::check(upper[i] == name[i] || (name[i] >= 'a' && name[i] <= 'z' && upper[i] == name[i] - 32),
                    "upcaseName changed a byte other than a small letter");
    std::string again = upper;
    fuzz::check(upcaseName(again) == upper, "upcaseName of an upper-cased name changed it");
}

// Both searches must find the byte or both must miss it. For "A:B:C" and ':' the positions 1 and 3
// satisfy the order and range checks.
void checkSearches(const std::string& name) {
    for (const char c : {'\\', '.', ':'}) {
        const std::size_t first = findChar(name, c);
        const std::size_t last = findLastChar(name, c);
        fuzz::check((first == noPosition) == (last == noPosition), "findChar and findLastChar disagree");
        if (first == noPosition) continue;
        fuzz::check(first < name.size() && name[first] == c, "findChar found another byte");
        fuzz::check(last >= first && last < name.size() && name[last] == c, "findLastChar found another byte");
    }
    // Equality is allowed: the name part is then empty.
    fuzz::check(namePartStart(name) <= name.size(), "the name part starts beyond the name");
}

void checkPattern(const std::string& name) {
    std::string directory = name;
    // Eight characters of name, three of extension and the closing zero; the dot is not stored,
    // which is why joinPattern() may return up to 12 characters.
    char pattern[12];
    splitPattern(directory, pattern);
    fuzz::check(std::strlen(pattern) == 11, "a pattern that is not 11 characters");
    fuzz::check(directory == name.substr(0, namePartStart(name)), "splitPattern left another directory part");
    fuzz::check(joinPattern(pattern).size() <= 12, "joinPattern made more than NAME.EXT");
    fuzz::check(matchPattern(pattern, pattern), "a pattern does not match itself");
    fuzz::check(matchPattern("???????????", pattern), "the all-wildcard pattern does not match");
}

// A pattern without wildcards, the name part of a upper-cased, selects the name b exactly when
// their keys agree: the look-up of literal patterns finds what the comparison would.
void checkLookUp(std::string a, const std::string& b) {
    upcaseName(a);
    const std::string_view namePart = std::string_view(a).substr(namePartStart(a));
    char form[12];
    formOfName(namePart, form);
    const std::string whole = wholePatternOf(namePart);
    if (hasNameWildcard(form, whole)) return;
    const ComparedName name(b);
    fuzz::check(matchesName(form, whole, name) == (patternKey(form, whole) == nameKey(name, !whole.empty())),
                "a pattern without wildcards and its key disagree");
}

void checkConversions(const std::string& name) {
    // utf8ToCp866() returns an optional, and an empty one is unequal to any string, so this also
    // demands that the conversion succeeds for every byte string. Below, the same bytes are read
    // as UTF-8 instead, where having no CP866 form is acceptable and ends the matter.
    fuzz::check(platform::utf8ToCp866(platform::cp866ToUtf8(name)) == name, "CP866 to UTF-8 and back changed a name");
    if (const auto cp866 = platform::utf8ToCp866(name))
        fuzz::check(platform::cp866ToUtf8(*cp866) == name, "UTF-8 to CP866 and back changed a name");
}

// Below the scratch tree (the name holds no ".." that could leave it, so nothing else can
// change it meanwhile): resolving again what was resolved changes nothing.
void checkResolution(const std::string& name) {
    if (name.find("..") != std::string::npos) return;
    // The closing slash matters for the prefix check: without it a sibling such as /tmp/ab would
    // pass as lying below /tmp/a.
    const std::string base = fuzz::scratchDirectory().string() + "/";
    const std::string resolved = platform::hostPath(base + name);
    fuzz::check(resolved.compare(0, base.size(), base) == 0, "the resolved path left the scratch tree");
    const auto dosForm = platform::fromHostText(resolved);
    fuzz::check(dosForm.has_value(), "a resolved path without a CP866 form");
    fuzz::check(platform::hostPath(*dosForm) == resolved, "resolving a resolved path changed it");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpProcess();
    // Names that differ from the ones asked for in case, a Cyrillic one and one without a
    // CP866 form.
    const std::filesystem::path& root = fuzz::scratchDirectory();
    // create_directory() makes one level only, so Sub has to come before Sub/Deeper.
    for (const char* directory : {"Sub", "sub2", "Sub/Deeper"}) std::filesystem::create_directory(root / directory);
    for (const char* file : {"MIXED.c", "Sub/Inner.TXT", "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB.txt", "\xE6\x97\xA5.TXT"})
        fuzz::writeWholeFile(root / file, nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = rest.size() * data[0] / 256;
    const std::string a = rest.substr(0, split), b = rest.substr(split);
    for (const std::string& name : {a, b}) {
        checkUpcase(name);
        checkSearches(name);
        checkPattern(name);
        checkConversions(name);
        checkResolution(name);
    }
    fuzz::check(compareNames(a, a) == 0, "a name differs from itself");
    fuzz::check(sign(compareNames(a, b)) == -sign(compareNames(b, a)), "compareNames is not antisymmetric");
    std::string formA = a, formB = b;
    char patternA[12], patternB[12];
    splitPattern(formA, patternA);
    splitPattern(formB, patternB);
    if (std::strchr(patternA, '?') == nullptr && std::strchr(patternB, '?') == nullptr)
        fuzz::check(matchPattern(patternA, patternB) == (std::strcmp(patternA, patternB) == 0),
                    "a pattern without wildcards matches another form");
    checkLookUp(a, b);
    return 0;
}
