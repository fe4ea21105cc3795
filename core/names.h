// Names and paths: two-byte-aware string routines on CP866 names, the 11-character pattern
// form, the DOS directory search, and the few DOS services on names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/directory.h"

inline constexpr std::size_t noPosition = std::string::npos;

bool isLeadByte(unsigned char b);
std::string& upcaseName(std::string& name);
// A name made on DOS holds no lower-case ASCII letter: such a name gets its ASCII letters in
// lower case (unzip -L does the same), any other is kept as it is.
std::string& lowercaseDosName(std::string& name);
// First / last occurrence of c, never looking at the second byte of a two-byte character.
std::size_t findChar(std::string_view text, char c, std::size_t from = 0);
std::size_t findLastChar(std::string_view text, char c);
int compareNames(std::string_view a, std::string_view b);
void toBackslashes(std::string& path);
// Writes the 11-character form of the path's name part into pattern (12 bytes, terminated)
// and cuts the path after its directory part.
void splitPattern(std::string& path, char pattern[12]);
// The pattern form back as NAME.EXT.
std::string joinPattern(const char pattern[12]);
// Cuts the path after its directory part; returns where a name may be appended.
std::size_t cutToDirectory(std::string& path);
// Where the name part of a path begins (after the last backslash, else the first colon).
std::size_t namePartStart(std::string_view path);
// The directory part of a path: all before its name part, with the separator (empty: none).
inline std::string_view directoryPart(std::string_view path) { return path.substr(0, namePartStart(path)); }
bool matchPattern(const char* pattern, const char* name);
void reportUnmatched();

// The attribute word, attrMissing when there is no such file or directory. A name that cannot
// be looked at for another reason is not a missing one: failedLookUp.
uint16_t getAttributes(std::string_view path);
// A look at a name (its attributes, its directory's listing) that failed for a reason other
// than its absence: FatalError 25 when access is denied, else 13, naming it.
[[noreturn]] void failedLookUp(platform::Status status, std::string_view name);
char getSwitchCharacter();

// Why a host file is left out of a, u, m or f: a limit of DOS or of the archive format, or
// what the host has that DOS had not (FIFOs, devices, sockets, dangling links, permissions).
enum class SkipReason {
    noCp866Form, separatorInName, caseClash, nameTooLong, fileTooLarge, notAFile, danglingLink, permissionDenied
};
// One notice on the error stream naming the whole host path (host charset) and the reason,
// once per path and run; the run goes on and ends with exit code 1.
void reportSkipped(SkipReason reason, std::string_view hostPath);
// A file whose length or time changed while it was read: the member holds it as it was read,
// at most its length at the open, and only the bytes there were when it shrank. One notice
// on the error stream naming the whole host path; the run ends with exit code 1.
void reportChanged(std::string_view hostPath);
void reportShrank(std::string_view hostPath, uint32_t heldBytes);
// Why m left a stored file on disk: it changed during the run (it is not the file that the
// archive holds), or its deletion was refused. One notice as reportSkipped's, exit code 1.
enum class KeptReason { changed, readOnly, permissionDenied, deleteFailed };
void reportKept(KeptReason reason, std::string_view hostPath);
// Stored names that lost the leading part of their path up to its last ".." component, so
// that they name no file outside the directory they are extracted into: one notice per
// prefix, naming it (host form); the exit code stays.
void reportPrefixRemoved(std::string_view hostPrefix);

// One entry found by the DOS directory search.
struct FoundEntry {
    std::string name;  // upper-cased CP866 DOS name
    uint16_t attributes = 0;
    platform::DosStamp stamp;
    uint64_t size = 0;
    uint64_t device = 0, inode = 0;
};

struct ListedDirectory;
struct PatternEntry;

// Directories listed once for every search that shares them, until it goes: collecting the
// files of thousands of patterns in one directory lists it once, and finds the names of a
// pattern without wildcards by one look-up each, not by a comparison with every name.
// Changes made to a directory meanwhile are not seen: it is for searches done in a row.
class KeptListings {
public:
    KeptListings();
    ~KeptListings();
    const ListedDirectory& of(const std::string& directory);

private:
    std::unordered_map<std::string, std::unique_ptr<ListedDirectory>> listings_;
};

// find first / find next: the entries of the path's directory whose names match its name
// part as a pattern (core/name_pattern.h), by the attribute mask (hidden and system only when
// asked for, directories with 0x10, volume labels never), upper-cased and sorted by byte
// value. Host names that DOS cannot reach but that the search would have returned are
// reported skipped; of files, only those that also match filePattern when one is given (a
// descent that finds every directory and takes only the files of its pattern).
class DirectorySearch {
public:
    // Lists the directory at each findFirst; with kept listings, once for all of them.
    DirectorySearch() = default;
    explicit DirectorySearch(KeptListings& kept) : kept_(&kept) {}
    // False when nothing matches, also when there is no such directory; a directory that
    // cannot be read is failedLookUp, named by its path (or "." for the current one), unless
    // permissions keep it from being read and the search is for files to add: then it is
    // reported skipped.
    enum class Purpose { look, collect };
    bool findFirst(std::string_view path, uint16_t attributeMask, Purpose purpose = Purpose::look,
                   const PatternEntry* filePattern = nullptr);
    bool findNext();
    const FoundEntry& entry() const { return entries_[current_]; }

private:
    KeptListings* kept_ = nullptr;
    std::vector<FoundEntry> entries_;
    std::size_t current_ = 0;
};

// The entry of exactly this path, as a search for any entry (mask 0x1F) finds it: the first
// spelling of its name in byte order that is a regular file or directory. It does not list the
// directory again, and reports no left-out names: it looks at one name, it collects nothing.
// None when there is no such entry; a name that cannot be looked at is failedLookUp.
std::optional<FoundEntry> lookUpEntry(std::string_view path);
