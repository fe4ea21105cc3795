// Temporary directories for the unit tests: one that is removed with all in it when it goes,
// and a fixture that runs each test inside one of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// A new directory under /tmp, removed with everything in it at the end by the process that made
// it alone: the child of a death test leaves through the same static destructors.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of name inside the directory.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    long owner_;
};

// Runs each test inside its own temporary directory, so relative names stay private.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempDir dir_;
    std::string saved_;
};

}  // namespace testsupport
