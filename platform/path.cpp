#include "platform/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/directory_handles.h"
#include "platform/lookup_cache.h"

namespace platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// A name whose last byte is a lead byte without its partner is the same DOS name as no other.
bool endsInLoneLeadByte(std::string_view name) {
    for (NameCursor c(name); !c.atEnd(); c.next())
        if (c.position() + 1 == name.size() && isLeadByteOfName(name.back())) return true;
    return false;
}

struct Resolved {
    std::string host;
    bool exists;
};

// The host spelling of one component inside a host directory: the spelling given when it
// exists, else the first name in byte order that is the same DOS name, else the spelling
// given. Where the directory's names are kept, they answer; else one lstat tries the spelling
// given before the directory is listed.
Resolved resolveComponent(const std::string& hostDirectory, std::string_view component) {
    std::string given = toHostText(component);
    if (component == "." || component == "..") return {std::move(given), true};
    if (!listingKept(hostDirectory)) {
        struct stat info {};
        if (statIn(hostDirectory, given, info, false) == 0) return {std::move(given), true};
    }
    std::vector<std::string> names = hostNamesOf(hostDirectory, upperDosName(component));
    if (std::find(names.begin(), names.end(), given) != names.end()) return {std::move(given), true};
    if (names.empty() || endsInLoneLeadByte(component)) return {std::move(given), false};
    return {std::move(names.front()), true};
}

// The host path of a directory part one component below a directory part resolved before,
// resolving only that component: a descent into a tree thousands of directories deep then
// costs one component per level, not every component of the path again. None when the
// parent has not been resolved.
std::optional<std::string> hostDirectoryBelowKnown(std::string_view dosDirectory) {
    // A directory part ends in a separator, or is a drive prefix or empty.
    if (dosDirectory.size() <= drivePrefixLength(dosDirectory) ||
        lastComponentStart(dosDirectory) != dosDirectory.size())
        return std::nullopt;
    const std::string_view withoutSeparator = dosDirectory.substr(0, dosDirectory.size() - 1);
    const std::size_t componentStart = lastComponentStart(withoutSeparator);
    const std::string_view component = withoutSeparator.substr(componentStart);
    if (componentStart == 0 || component.empty()) return std::nullopt;
    const std::string* parent = knownHostDirectory(dosDirectory.substr(0, componentStart));
    if (!parent) return std::nullopt;
    Resolved resolved = resolveComponent(*parent, component);
    std::string host = *parent + resolved.host + '/';
    if (resolved.exists) rememberHostDirectory(dosDirectory, host, {upperDosName(component)});
    return host;
}

// The host path of a DOS directory part, component by component; remembered when every
// component exists, so that the next path in the same directory resolves only its name, and
// the next directory part below it only its last component.
std::string hostDirectoryOf(std::string_view dosDirectory) {
    if (const std::string* known = knownHostDirectory(dosDirectory)) return *known;
    if (std::optional<std::string> below = hostDirectoryBelowKnown(dosDirectory)) return std::move(*below);
    const std::string_view rest = dosDirectory.substr(drivePrefixLength(dosDirectory));
    std::string host;
    std::vector<std::string> components;
    bool allExist = true;
    std::size_t start = 0;
    if (!rest.empty() && isSeparator(rest[0])) {
        host.push_back('/');
        start = 1;
    }
    for (NameCursor c(rest, start);; c.next()) {
        if (!c.atEnd() && !isSeparator(c.single())) continue;
        const std::string_view component = rest.substr(start, c.position() - start);
        if (!component.empty()) {
            Resolved resolved = resolveComponent(host, component);
            host += resolved.host;
            allExist = allExist && resolved.exists;
            components.push_back(upperDosName(component));
        }
        if (c.atEnd()) break;
        if (host.empty() || host.back() != '/') host += '/';
        start = c.position() + 1;
    }
    if (allExist) rememberHostDirectory(dosDirectory, host, components);
    return host;
}

}  // namespace

std::size_t lastComponentStart(std::string_view dosPath) {
    std::size_t start = drivePrefixLength(dosPath);
    for (NameCursor c(dosPath, start); !c.atEnd(); c.next())
        if (isSeparator(c.single())) start = c.position() + 1;
    return start;
}

std::string hostPath(std::string_view dosPath) {
    if (const std::string* known = knownHostPath(dosPath)) return *known;
    const std::size_t nameStart = lastComponentStart(dosPath);
    std::string host = hostDirectoryOf(dosPath.substr(0, nameStart));
    const std::string_view name = dosPath.substr(nameStart);
    if (!name.empty()) host += resolveComponent(host, name).host;
    rememberHostPath(dosPath, host);
    return host;
}

std::string& upcaseDosName(std::string& name) {
    for (NameCursor c(name); !c.atEnd(); c.next())
        if (const char b = c.single(); b >= 'a' && b <= 'z') name[c.position()] = static_cast<char>(b - 32);
    return name;
}

std::string upperDosName(std::string_view name) {
    std::string upper(name);
    return upcaseDosName(upper);
}

std::string shellQuote(std::string_view hostText) {
    std::string quoted = "'";
    for (const char c : hostText) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string userDirectoryTag(std::string_view dosDirectory) {
    std::string host = hostPath(dosDirectory);
    if (host.empty()) host = ".";
    if (char* absolute = ::realpath(host.c_str(), nullptr)) {
        host = absolute;
        std::free(absolute);
    }
    host += '\0';
    host += std::to_string(::geteuid());
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : host) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08X", hash);
    return tag;
}

}  // namespace platform
