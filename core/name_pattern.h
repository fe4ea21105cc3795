// How the name part of a pattern is compared with names. One of at most 8 name and 3 extension
// characters is compared in the 11-character forms, as DOS did; a longer one, which only this
// host can meet, with each name's whole name and whole extension, so that a long name typed
// selects that name alone and not every name that shares its 8.3 form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The 11-character form of a bare name (no directory part), as splitPattern writes it.
void formOfName(std::string_view bareName, char form[12]);

// A bare name as the patterns see it: its 11-character form, and its whole form: upper-cased,
// up to a NUL (where the 11-character form ends too), with a dot between name and extension
// even when it has none, so that two names have equal whole forms exactly when their names
// and extensions are equal.
struct ComparedName {
    explicit ComparedName(std::string_view bareName);
    char form[12];
    std::string whole;
};

// The whole form of a pattern's name part when it is compared whole (its name longer than 8
// characters or its extension longer than 3), else empty.
std::string wholePatternOf(std::string_view namePart);

// Whether the pattern, its 11-character form and its whole form (empty when it has none),
// selects the name.
bool matchesName(const char* form, const std::string& whole, const ComparedName& name);

// Whether the pattern holds a wildcard: without one it selects exactly the names whose key
// (nameKey) is its own key (patternKey).
bool hasNameWildcard(const char* form, const std::string& whole);
std::string patternKey(const char* form, const std::string& whole);
std::string nameKey(const ComparedName& name, bool whole);

// The pattern as a name again: NAME.EXT of its 11-character form, or its whole form.
std::string patternText(const char* form, const std::string& whole);
