/*
 * Reads and writes whole files in binary mode and asks stat for the rest; the vector forms go
 * through the string ones. A file that cannot be opened reads as empty, so hostExists is what
 * tells it from an empty one.
 */
#include "tests/support/host_files.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace testsupport {

void writeHostFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Written by length, so zero bytes inside the data are kept.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeHostFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> readHostBytes(const std::string& path) {
    const std::string bytes = readHostFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool hostExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

unsigned hostMode(const std::string& path) {
    struct stat info {};
    // Unlike lstat above, stat follows a symbolic link: the bits are the target's, and a dangling
    // link gives 0.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

}  // namespace testsupport
