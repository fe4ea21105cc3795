#include "platform/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "platform/codepage.h"

namespace platform {
namespace {

unsigned char upperAscii(unsigned char b) { return b >= 'a' && b <= 'z' ? b - 32 : b; }

// Equal under DOS rules: ASCII letters without regard to case, a lead byte's partner as it is.
bool sameDosName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (isLeadByteOfName(x)) {
            if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (upperAscii(x) != upperAscii(y)) return false;
    }
    return true;
}

// The host spelling of one component inside an existing host directory.
std::string resolveComponent(const std::string& hostDirectory, std::string_view component) {
    const std::string given = toHostText(component);
    if (component == "." || component == "..") return given;
    const std::string probe = hostDirectory.empty() ? given : hostDirectory + given;
    struct stat info {};
    if (::lstat(probe.c_str(), &info) == 0) return given;
    DIR* dir = ::opendir(hostDirectory.empty() ? "." : hostDirectory.c_str());
    if (!dir) return given;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string hostName = entry->d_name;
        const auto dosName = fromHostText(hostName);
        if (dosName && sameDosName(*dosName, component) && (!best || hostName < *best)) best = hostName;
    }
    ::closedir(dir);
    return best ? *best : given;
}

}  // namespace

std::string hostPath(std::string_view dosPath) {
    std::string host;
    std::size_t i = 0;
    if (dosPath.size() >= 2 && dosPath[1] == ':' && !isLeadByteOfName(dosPath[0])) i = 2;
    std::string_view rest = dosPath.substr(i);
    std::size_t start = 0;
    auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    if (!rest.empty() && isSeparator(rest[0])) {
        host.push_back('/');
        start = 1;
    }
    std::size_t k = start;
    while (k <= rest.size()) {
        if (k == rest.size() || isSeparator(rest[k])) {
            const std::string_view component = rest.substr(start, k - start);
            if (!component.empty()) host += resolveComponent(host, component);
            if (k < rest.size() && (host.empty() || host.back() != '/')) host += '/';
            start = k + 1;
            ++k;
            continue;
        }
        k += isLeadByteOfName(rest[k]) && k + 1 < rest.size() ? 2 : 1;
    }
    return host;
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

}  // namespace platform
