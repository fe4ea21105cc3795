// Small fixtures shared by the unit tests: a private temporary directory that is the current
// directory while a test runs, host-side file helpers, and a capture of the error stream.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/zrv-unit-XXXXXX";
        if (::mkdtemp(name) == nullptr) std::abort();
        path_ = name;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs each test inside its own temporary directory, so relative names stay private.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        char* cwd = ::getcwd(nullptr, 0);
        saved_ = cwd;
        std::free(cwd);
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(saved_.c_str()), 0); }

    TempDir dir_;
    std::string saved_;
};

inline void writeHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool hostExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

inline mode_t hostMode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Everything written to file descriptor 2 between construction and text().
class CapturedStderr {
public:
    CapturedStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        file_ = std::tmpfile();
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~CapturedStderr() { restore(); }

    std::string text() {
        restore();
        std::rewind(file_);
        std::string bytes;
        for (int c; (c = std::fgetc(file_)) != EOF;) bytes.push_back(static_cast<char>(c));
        return bytes;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

// Shows bytes as hex, so a failed comparison of CP866 text is readable.
inline std::string hexBytes(const std::string& bytes) {
    std::ostringstream out;
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F)
            out << b;
        else
            out << "\\x" << std::hex << static_cast<int>(b) << std::dec;
    }
    return out.str();
}

}  // namespace testsupport
