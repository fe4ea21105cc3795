#include "core/names.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/messages.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

// Byte i of a terminated string: 0 past its end.
unsigned char byteAt(std::string_view s, std::size_t i) {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

}  // namespace

bool isLeadByte(unsigned char b) { return platform::isLeadByteOfName(b); }

std::string& upcaseName(std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (isLeadByte(b))
            ++i;  // the second byte of a two-byte character stays as it is
        else if (b >= 'a' && b <= 'z')
            name[i] = static_cast<char>(b - 32);
    }
    return name;
}

std::string& lowercaseDosName(std::string& name) {
    // The letters of a name, without the second bytes of its two-byte characters.
    const auto forEachLetter = [&name](auto&& visit) {
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (isLeadByte(static_cast<unsigned char>(name[i])))
                ++i;
            else
                visit(name[i]);
        }
    };
    bool hasLower = false;
    forEachLetter([&](char c) { hasLower = hasLower || (c >= 'a' && c <= 'z'); });
    if (!hasLower) forEachLetter([](char& c) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    });
    return name;
}

std::size_t findChar(std::string_view text, char c, std::size_t from) {
    for (std::size_t i = from;; ++i) {
        const unsigned char b = byteAt(text, i);
        if (b == static_cast<unsigned char>(c) && b != 0) return i;
        if (b == 0) return noPosition;
        if (isLeadByte(b)) {
            ++i;
            if (byteAt(text, i) == 0) return noPosition;
        }
    }
}

std::size_t findLastChar(std::string_view text, char c) {
    std::size_t last = noPosition;
    for (std::size_t hit = findChar(text, c); hit != noPosition; hit = findChar(text, c, hit + 1)) last = hit;
    return last;
}

int compareNames(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    bool secondByte = false;
    while (byteAt(a, i) == byteAt(b, i) && byteAt(a, i) != 0) {
        const bool nextIsSecond = !secondByte && isLeadByte(byteAt(a, i));
        ++i;
        secondByte = nextIsSecond;
    }
    const int x = byteAt(a, i), y = byteAt(b, i);
    if (!secondByte && isLeadByte(x) != isLeadByte(y)) return isLeadByte(x) ? 1 : -1;
    return x - y;
}

void toBackslashes(std::string& path) { std::replace(path.begin(), path.end(), '/', '\\'); }

std::size_t namePartStart(std::string_view path) {
    if (const std::size_t slash = findLastChar(path, '\\'); slash != noPosition) return slash + 1;
    if (const std::size_t colon = findChar(path, ':'); colon != noPosition) return colon + 1;
    return 0;
}

void splitPattern(std::string& path, char pattern[12]) {
    const std::size_t start = namePartStart(path);
    std::size_t p = start;
    for (int k = 0; k < 8; ++k) {
        const unsigned char c = byteAt(path, p);
        if (c == '*') {
            pattern[k] = '?';
        } else if (c == 0 || c == '.') {
            pattern[k] = ' ';
        } else {
            pattern[k] = static_cast<char>(c);
            ++p;
        }
    }
    while (byteAt(path, p) != 0 && byteAt(path, p) != '.') ++p;
    if (byteAt(path, p) == '.') ++p;
    for (int k = 8; k < 11; ++k) {
        const unsigned char c = byteAt(path, p);
        if (c == '*') {
            pattern[k] = '?';
        } else if (c == 0) {
            pattern[k] = ' ';
        } else {
            pattern[k] = static_cast<char>(c);
            ++p;
        }
    }
    pattern[11] = '\0';
    path.resize(start);
}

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

void reportUnmatched() {
    unsigned total = 0;
    for (int i = 0; i < CommandLine.patternCount; ++i) total += CommandLine.PatternTable[i].matchCount;
    if (total == 0) fatalError(errFileNotFound);
    for (int i = 0; i < CommandLine.patternCount; ++i) {
        const PatternEntry& entry = CommandLine.PatternTable[i];
        if (entry.matchCount != 0) continue;
        const std::string name = entry.directory + joinPattern(entry.pattern);
        printError(textf("%s : '%s'\n", FatalError[textPatternUnmatched], name.c_str()));
        CommandLine.exitStatus = 1;
    }
}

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
    static std::set<std::pair<std::string, std::string>> reported;
    if (!reported.emplace(text, std::string(hostPath)).second) return;
    platform::writeErrorHostText(platform::toHostText(text + " : '") + std::string(hostPath) + "'\n");
    if (failing) CommandLine.exitStatus = 1;
}

}  // namespace

void reportSkipped(SkipReason reason, std::string_view hostPath) {
    noticeOnce(textOf(skipNotices[static_cast<int>(reason)]), hostPath);
}

void reportChanged(std::string_view hostPath) { noticeOnce(textOf(textChangedWhileRead), hostPath); }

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
    const auto dosName = platform::fromHostText(hostName);
    std::string name = dosName ? *dosName : std::string(hostName);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (!dosName && b >= 0x80)
            name[i] = '?';
        else if (dosName && isLeadByte(b))
            ++i;
        else if (b == '\\' || b == ':')
            name[i] = '?';
    }
    return upcaseName(name);
}

// Reports the host names of the directory that DOS cannot reach and that the search for the
// pattern by the mask would have returned, files only where they match filePattern too.
void reportLeftOut(const std::string& directory, const std::vector<platform::LeftOutName>& leftOut,
                   const char* pattern, const char* filePattern, uint16_t mask) {
    for (const platform::LeftOutName& left : leftOut) {
        if (!attributesWanted(left.attributes, mask)) continue;
        std::string name = matchingName(left.hostName);
        char form[12];
        splitPattern(name, form);
        const bool isFile = !(left.attributes & platform::attrDirectory);
        if (matchPattern(pattern, form) && (!isFile || !filePattern || matchPattern(filePattern, form)))
            reportSkipped(skipReasonOf(left.reason), platform::hostPath(directory) + left.hostName);
    }
}

}  // namespace

bool DirectorySearch::findFirst(std::string_view path, uint16_t attributeMask, Purpose purpose,
                                const char* filePattern) {
    entries_.clear();
    current_ = 0;
    std::string directory(path);
    char pattern[12];
    splitPattern(directory, pattern);
    platform::DirListing listing;
    const platform::Status listed = platform::listDirectory(directory, listing);
    if (listed == platform::Status::notFound) return false;
    if (listed == platform::Status::accessDenied && purpose == Purpose::collect) {
        std::string host = directory.empty() ? "." : platform::hostPath(directory);
        if (host.size() > 1 && host.back() == '/') host.pop_back();
        reportSkipped(SkipReason::permissionDenied, host);
        return false;
    }
    if (listed != platform::Status::ok) {
        // Named by the entry that could not be looked at, else by the directory.
        const std::string name = !listing.failedName.empty() ? directory + listing.failedName
                                 : directory.empty()         ? std::string(".")
                                                             : directory;
        failedLookUp(listed, name);
    }
    reportLeftOut(directory, listing.leftOut, pattern, filePattern, attributeMask);
    for (platform::DirEntry& found : listing.entries) {
        if (!attributesWanted(found.attributes, attributeMask)) continue;
        std::string name = found.name;
        upcaseName(name);
        std::string nameForm = name;
        char form[12];
        splitPattern(nameForm, form);
        if (!matchPattern(pattern, form)) continue;
        entries_.push_back({std::move(name), found.attributes, found.stamp, found.size, found.device, found.inode});
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
    return !entries_.empty();
}

bool DirectorySearch::findNext() {
    if (current_ + 1 >= entries_.size()) return false;
    ++current_;
    return true;
}

std::optional<FoundEntry> lookUpEntry(std::string_view path) {
    platform::DirEntry found;
    const platform::Status status = platform::findEntry(path, found);
    if (status == platform::Status::notFound) return std::nullopt;
    if (status != platform::Status::ok) failedLookUp(status, path);
    std::string name = found.name;
    upcaseName(name);
    return FoundEntry{std::move(name), found.attributes, found.stamp, found.size, found.device, found.inode};
}
