/*
 * Works on DOS-style names and searches directories with them: it changes case, splits paths,
 * compares names, and reports files that are left out or kept. A search cuts its path into
 * directory and pattern, takes the directory's listing, fresh or from KeptListings, gives notice
 * of matching host names that DOS cannot reach, and copies the matching entries for findNext to
 * step through. Text scans go character by character, so that the second byte of a two-byte
 * character is not taken for a letter or separator. Notices pass through noticeOnce and let the
 * run go on; look-up failures go to failedLookUp, which ends it.
 */
#include "core/names.h"

#include <algorithm>
#include <utility>

#include "core/messages.h"
#include "core/name_pattern.h"
#include "core/pattern_table.h"
#include "core/records.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

// Byte i of a terminated string: 0 past its end.
unsigned char byteAt(std::string_view s, std::size_t i) {
    // The 0 past the end lets compareNames stop at the shorter name without a length test of its
    // own.
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

}  // namespace

bool isLeadByte(unsigned char b) { return platform::isLeadByteOfName(b); }

std::string& upcaseName(std::string& name) { return platform::upcaseDosName(name); }

// Lowers a name only when it has no lower-case letter yet: "README.TXT" becomes "readme.txt",
// while "Readme.TXT" keeps its mixed case. Only A to Z are changed; other CP866 letters stay. The
// test has to finish before the change starts, hence two walks.
std::string& lowercaseDosName(std::string& name) {
    // The letters of a name, without the second bytes of its two-byte characters.
    const auto forEachLetter = [&name](auto&& visit) {
        for (platform::NameCursor c(name); !c.atEnd(); c.next())
            if (c.single() != '\0') visit(name[c.position()]);
    };
    bool hasLower = false;
    forEachLetter([&](char c) { hasLower = hasLower || (c >= 'a' && c <= 'z'); });
    if (!hasLower) forEachLetter([](char& c) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    });
    return name;
}

std::size_t findChar(std::string_view text, char c, std::size_t from) {
    // A zero byte ends the text, so it cannot be found in it.
    if (c == '\0') return noPosition;
    // The text ends at its first zero byte, as a terminated string.
    for (platform::NameCursor at(text.substr(0, text.find('\0')), from); !at.atEnd(); at.next())
        if (at.single() == c) return at.position();
    return noPosition;
}

// Repeats the forward search, because whether a byte is a character of its own shows only from the
// bytes before it. A hit is a single-byte character, so hit + 1 starts the next character.
std::size_t findLastChar(std::string_view text, char c) {
    std::size_t last = noPosition;
    for (std::size_t hit = findChar(text, c); hit != noPosition; hit = findChar(text, c, hit + 1)) last = hit;
    return last;
}

// Negative, zero or positive as a sorts before, with or after b. At the first difference a
// two-byte character sorts after a single-byte one; otherwise the byte values decide, so "ABD"
// against "ABC" gives 68 - 67 = 1.
int compareNames(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    bool secondByte = false;
    while (byteAt(a, i) == byteAt(b, i) && byteAt(a, i) != 0) {
        // A byte that follows a lead byte is a second byte even if its value is in the lead range,
        // so it must not open another pair.
        const bool nextIsSecond = !secondByte && isLeadByte(byteAt(a, i));
        ++i;
        secondByte = nextIsSecond;
    }
    const int x = byteAt(a, i), y = byteAt(b, i);
    if (!secondByte && isLeadByte(x) != isLeadByte(y)) return isLeadByte(x) ? 1 : -1;
    return x - y;
}

void toBackslashes(std::string& path) { std::replace(path.begin(), path.end(), '/', '\\'); }

// Counts a colon only when there is no backslash: "A:\DIR\F.TXT" gives 7, "A:F.TXT" gives 2 and
// "F.TXT" gives 0. A "/" is no separator here, so such paths need toBackslashes first.
std::size_t namePartStart(std::string_view path) {
    if (const std::size_t slash = findLastChar(path, '\\'); slash != noPosition) return slash + 1;
    if (const std::size_t colon = findChar(path, ':'); colon != noPosition) return colon + 1;
    return 0;
}

void splitPattern(std::string& path, char pattern[12]) {
    const std::size_t start = namePartStart(path);
    formOfName(std::string_view(path).substr(start), pattern);
    path.resize(start);
}

// Drops the blanks that pad the form, and the dot when no extension follows it; a form of blanks
// alone gives an empty string.
std::string joinPattern(const char pattern[12]) {
    std::string name;
    for (int k = 0; k < 8; ++k)
        if (pattern[k] != ' ') name += pattern[k];
    name += '.';
    for (int k = 8; k < 11; ++k)
        if (pattern[k] != ' ') name += pattern[k];
    if (name.back() == '.') name.pop_back();
    return name;
}

// The result is also where the name began in the uncut path, which is how findFirst takes the
// pattern from its own copy.
std::size_t cutToDirectory(std::string& path) {
    const std::size_t start = namePartStart(path);
    path.resize(start);
    return start;
}

bool matchPattern(const char* pattern, const char* name) {
    for (int k = 0; k < 11; ++k)
        if (pattern[k] != '?' && pattern[k] != name[k]) return false;
    return true;
}

// Relies on the searches having filled in matchCount. If nothing matched at all, or there are no
// patterns, the run ends here; if only some patterns failed, they are listed and the exit status
// becomes 1.
void reportUnmatched() {
    unsigned total = 0;
    for (int i = 0; i < CommandLine.patternCount; ++i) total += CommandLine.PatternTable[i].matchCount;
    if (total == 0) fatalError(errFileNotFound);
    for (int i = 0; i < CommandLine.patternCount; ++i) {
        const PatternEntry& entry = CommandLine.PatternTable[i];
        if (entry.matchCount != 0) continue;
        const std::string name = patternName(i);
        printError(textf("%s : '%s'\n", FatalError[textPatternUnmatched], name.c_str()));
        CommandLine.exitStatus = 1;
    }
}

// A path that is not found is an ordinary result and raises nothing; another failure does not come
// back from failedLookUp.
uint16_t getAttributes(std::string_view path) {
    uint16_t attributes = platform::attrMissing;
    const platform::Status status = platform::getAttributes(path, attributes);
    if (status != platform::Status::ok && status != platform::Status::notFound) failedLookUp(status, path);
    return attributes;
}

void failedLookUp(platform::Status status, std::string_view name) {
    fatalError(status == platform::Status::accessDenied ? errReadOnly : errCannotRead, name);
}

char getSwitchCharacter() { return platform::switchCharacter(); }

namespace {

// The notices of files left out, one per SkipReason in its order.
constexpr TextId skipNotices[] = {
    textSkippedNoCp866Form,  textSkippedSeparatorInName, textSkippedCaseClash,
    textSkippedNameTooLong,  textSkippedFileTooLarge,    textSkippedNotAFile,
    textSkippedDanglingLink, textSkippedPermissionDenied,
};
// The notices of files m left on disk, one per KeptReason in its order.
constexpr TextId keptNotices[] = {textKeptChanged, textKeptReadOnly, textKeptPermissionDenied, textKeptDeleteFailed};

// One notice of a host file: the text (CP866) and the whole host path, once per text and path
// (a file is met again through every pattern that matches it); the run ends with exit code 1
// unless the notice only informs.
void noticeOnce(const std::string& text, std::string_view hostPath, bool failing = true) {
    // The set refuses a pair it already holds, which is how a repeat is noticed.
    if (!CommandLine.noticedFiles.emplace(text, std::string(hostPath)).second) return;
    // Only the CP866 part is converted; the path is in host bytes already and goes out unchanged.
    platform::writeErrorHostText(platform::toHostText(text + " : '") + std::string(hostPath) + "'\n");
    if (failing) CommandLine.exitStatus = 1;
}

}  // namespace

void reportSkipped(SkipReason reason, std::string_view hostPath) {
    noticeOnce(textOf(skipNotices[static_cast<int>(reason)]), hostPath);
}

void reportChanged(std::string_view hostPath) { noticeOnce(textOf(textChangedWhileRead), hostPath); }

// The byte count is part of the text and so of the key that noticeOnce remembers: the same file
// with another count is reported again.
void reportShrank(std::string_view hostPath, uint32_t heldBytes) {
    noticeOnce(textf(textOf(textShrankWhileRead), heldBytes), hostPath);
}

void reportKept(KeptReason reason, std::string_view hostPath) {
    noticeOnce(textOf(keptNotices[static_cast<int>(reason)]), hostPath);
}

void reportPrefixRemoved(std::string_view hostPrefix) {
    noticeOnce(textOf(textPrefixRemoved), hostPrefix, false);
}

namespace {

// Hidden, system and directory entries need their own bit in the mask, so a hidden directory needs
// both. Volume labels are refused whatever the mask says, and other attributes do not matter.
bool attributesWanted(uint16_t attributes, uint16_t mask) {
    using namespace platform;
    for (const uint16_t onlyWhenAsked : {attrHidden, attrSystem, attrDirectory})
        if ((attributes & onlyWhenAsked) && !(mask & onlyWhenAsked)) return false;
    return (attributes & attrVolumeLabel) == 0;
}

SkipReason skipReasonOf(platform::LeftOutReason reason) {
    switch (reason) {
    case platform::LeftOutReason::noCp866Form: return SkipReason::noCp866Form;
    case platform::LeftOutReason::separatorInName: return SkipReason::separatorInName;
    case platform::LeftOutReason::notAFile: return SkipReason::notAFile;
    case platform::LeftOutReason::danglingLink: return SkipReason::danglingLink;
    case platform::LeftOutReason::permissionDenied: return SkipReason::permissionDenied;
    case platform::LeftOutReason::sameDosName: break;
    }
    return SkipReason::caseClash;
}

// The name a left-out host name is matched against a pattern by: its CP866 form upper-cased,
// where what DOS cannot spell ("\" and ":", and in a name without a CP866 form every byte
// past ASCII) stands as "?", which only a wildcard of the pattern matches.
std::string matchingName(std::string_view hostName) {
    // Without a CP866 form the raw host bytes are used, so a host character of two bytes past
    // ASCII becomes two "?" and takes two places in the match.
    const auto dosName = platform::fromHostText(hostName);
    std::string name = dosName ? *dosName : std::string(hostName);
    if (dosName) {
        for (platform::NameCursor at(name); !at.atEnd(); at.next())
            if (at.single() == '\\' || at.single() == ':') name[at.position()] = '?';
    } else {
        for (char& b : name)
            if (static_cast<unsigned char>(b) >= 0x80 || b == '\\' || b == ':') b = '?';
    }
    return upcaseName(name);
}

}  // namespace

// One directory's listing made ready for searches: its entries upper-cased and in byte order,
// the names of both with the forms that patterns compare, and, when kept for many searches,
// the positions of each key's names.
struct ListedDirectory {
    platform::Status status = platform::Status::ok;
    std::string failedName;
    std::vector<FoundEntry> entries;
    // Runs parallel to entries, as leftOutNames does to leftOut: one position serves both vectors,
    // and the key maps store such positions.
    std::vector<ComparedName> entryNames;
    std::vector<platform::LeftOutName> leftOut;
    std::vector<ComparedName> leftOutNames;
    bool indexed = false;
    std::unordered_map<std::string, std::vector<std::size_t>> entriesByKey, leftOutByKey;
};

namespace {

// A failed listing is not raised here; the status travels with the result, and findFirst decides
// what it means for its purpose.
ListedDirectory listDirectory(const std::string& directory) {
    ListedDirectory listed;
    platform::DirListing listing;
    listed.status = platform::listDirectory(directory, listing);
    listed.failedName = std::move(listing.failedName);
    for (platform::DirEntry& found : listing.entries) {
        std::string name = std::move(found.name);
        upcaseName(name);
        listed.entries.push_back(
            {std::move(name), found.attributes, found.stamp, found.size, found.device, found.inode});
    }
    // Sorting must come before entryNames is built and indexed, or positions would point at the
    // wrong entries.
    std::sort(listed.entries.begin(), listed.entries.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
    for (const FoundEntry& entry : listed.entries) listed.entryNames.emplace_back(entry.name);
    listed.leftOut = std::move(listing.leftOut);
    for (const platform::LeftOutName& left : listed.leftOut)
        listed.leftOutNames.emplace_back(matchingName(left.hostName));
    return listed;
}

using PositionsByKey = std::unordered_map<std::string, std::vector<std::size_t>>;

// Files a name under both kinds of key, since the pattern decides later which one is asked for.
// "LONGFILENAME.TXT" goes under "fLONGFILETXT" and "wLONGFILENAME.TXT"; the first letter keeps the
// kinds apart.
void indexNames(const std::vector<ComparedName>& names, PositionsByKey& byKey) {
    for (std::size_t i = 0; i < names.size(); ++i)
        for (const bool whole : {false, true}) byKey[nameKey(names[i], whole)].push_back(i);
}

// The positions of the names that the pattern may select, in order: those of its key when it
// has no wildcard and the listing is indexed, else all.
template <typename Visit>
void forEachCandidate(const std::vector<ComparedName>& names, const PositionsByKey& byKey, bool indexed,
                      const char* form, const std::string& whole, Visit visit) {
    // The index only saves time: positions were added in rising order, so the visits keep the
    // listing's order, and a key that is absent means no name can match. Callers still test each
    // candidate, as a full scan visits names that do not match.
    if (indexed && !hasNameWildcard(form, whole)) {
        const auto found = byKey.find(patternKey(form, whole));
        if (found != byKey.end())
            for (const std::size_t i : found->second) visit(i);
        return;
    }
    for (std::size_t i = 0; i < names.size(); ++i) visit(i);
}

}  // namespace

// Defined here, after ListedDirectory, because destroying a unique_ptr to it needs the complete
// type.
KeptListings::KeptListings() = default;
KeptListings::~KeptListings() = default;

// Lists a directory at its first request and hands out that same listing afterwards, failed status
// included, so later changes on disk do not show in it. KeptListings owns the result; callers only
// borrow it.
const ListedDirectory& KeptListings::of(const std::string& directory) {
    std::unique_ptr<ListedDirectory>& kept = listings_[directory];
    if (!kept) {
        kept = std::make_unique<ListedDirectory>(listDirectory(directory));
        indexNames(kept->entryNames, kept->entriesByKey);
        indexNames(kept->leftOutNames, kept->leftOutByKey);
        kept->indexed = true;
    }
    return *kept;
}

bool DirectorySearch::findFirst(std::string_view path, uint16_t attributeMask, Purpose purpose,
                                const PatternEntry* filePattern) {
    entries_.clear();
    current_ = 0;
    std::string directory(path);
    const std::size_t nameStart = cutToDirectory(directory);
    char form[12];
    formOfName(path.substr(nameStart), form);
    const std::string whole = wholePatternOf(path.substr(nameStart));
    ListedDirectory listedNow;
    if (!kept_) listedNow = listDirectory(directory);
    // Both arms name existing objects, so nothing is copied; listedNow has to stay alive as long
    // as this reference is used.
    const ListedDirectory& listed = kept_ ? kept_->of(directory) : listedNow;
    if (listed.status == platform::Status::notFound) return false;
    // When collecting, an unreadable directory costs a notice and exit status 1, and the search
    // simply finds nothing. For another purpose it falls through to the fatal error below.
    if (listed.status == platform::Status::accessDenied && purpose == Purpose::collect) {
        std::string host = directory.empty() ? "." : platform::hostPath(directory);
        // Drops the closing slash from the name shown, but leaves a lone "/" whole.
        if (host.size() > 1 && host.back() == '/') host.pop_back();
        reportSkipped(SkipReason::permissionDenied, host);
        return false;
    }
    if (listed.status != platform::Status::ok) {
        // Named by the entry that could not be looked at, else by the directory.
        const std::string name = !listed.failedName.empty() ? directory + listed.failedName
                                 : directory.empty()        ? std::string(".")
                                                            : directory;
        failedLookUp(listed.status, name);
    }
    // The host names DOS cannot reach that the search would have returned.
    forEachCandidate(listed.leftOutNames, listed.leftOutByKey, listed.indexed, form, whole, [&](std::size_t i) {
        const platform::LeftOutName& left = listed.leftOut[i];
        const bool isFile = !(left.attributes & platform::attrDirectory);
        // A left-out file must also match filePattern when one is given, while a directory is
        // judged by the search pattern alone. filePattern narrows only these notices, not the
        // entries collected below.
        if (attributesWanted(left.attributes, attributeMask) && matchesName(form, whole, listed.leftOutNames[i]) &&
            (!isFile || !filePattern ||
             matchesName(filePattern->pattern, filePattern->whole, listed.leftOutNames[i])))
            reportSkipped(skipReasonOf(left.reason), platform::hostPath(directory) + left.hostName);
    });
    forEachCandidate(listed.entryNames, listed.entriesByKey, listed.indexed, form, whole, [&](std::size_t i) {
        const FoundEntry& entry = listed.entries[i];
        if (attributesWanted(entry.attributes, attributeMask) && matchesName(form, whole, listed.entryNames[i]))
            entries_.push_back(entry);
    });
    return !entries_.empty();
}

bool DirectorySearch::findNext() {
    // Adding 1 to current_ avoids taking 1 from a size of 0. With two entries the first call moves
    // from 0 to 1, and the next returns false and stays on the last entry.
    if (current_ + 1 >= entries_.size()) return false;
    ++current_;
    return true;
}

// Only a missing entry gives an empty result; another failure ends in failedLookUp. The name
// returned is the one the look-up found, upper-cased like those of a listing.
std::optional<FoundEntry> lookUpEntry(std::string_view path) {
    platform::DirEntry found;
    const platform::Status status = platform::findEntry(path, found);
    if (status == platform::Status::notFound) return std::nullopt;
    if (status != platform::Status::ok) failedLookUp(status, path);
    std::string name = found.name;
    upcaseName(name);
    return FoundEntry{std::move(name), found.attributes, found.stamp, found.size, found.device, found.inode};
}
