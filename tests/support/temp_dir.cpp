/*
 * Makes a uniquely named directory with mkdtemp; the fixture enters it in SetUp and goes back in
 * TearDown, before dir_ is destroyed and the directory removed.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace testsupport {

TempDir::TempDir() : owner_(::getpid()) {
    char name[] = "/tmp/zrv-unit-XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    path_ = name;
}

TempDir::~TempDir() {
    // A forked child has another process id, so its exit leaves the parent's directory in place.
    if (::getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void InTempDir::SetUp() {
    char* cwd = ::getcwd(nullptr, 0);
    saved_ = cwd;
    std::free(cwd);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
}

void InTempDir::TearDown() { ASSERT_EQ(::chdir(saved_.c_str()), 0); }

}  // namespace testsupport
