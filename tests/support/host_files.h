// Files read and written past the code under test, with the host's own calls: what a test puts
// in place before, and looks at after.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

void writeHostFile(const std::string& path, std::string_view bytes);
void writeHostFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string readHostFile(const std::string& path);
std::vector<uint8_t> readHostBytes(const std::string& path);
// Whether the name is there at all, a dangling symbolic link included.
bool hostExists(const std::string& path);
// The permission bits (07777), or 0 when there is no such file.
unsigned hostMode(const std::string& path);

// Sets the umask for one test and puts the old one back.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved_;
};

}  // namespace testsupport
