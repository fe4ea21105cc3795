// Files made under a free name: the names taken are passed over, a link among them is never
// followed, and any other failure ends the search at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_internal.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::hostExists;
using testsupport::hostMode;
using testsupport::readHostFile;
using testsupport::writeHostFile;

// Paths in these tests are relative and are opened against AT_FDCWD, so they land in the fixture's
// temporary directory.
class NewFilesTest : public testsupport::InTempDir {};

// The paths of candidates in turn, each one counted as it is asked for.
struct Candidates {
    std::vector<std::string> paths;
    // Serves as the position in the list and as the count of requests, so the tests can read from
    // it how far the search went.
    std::size_t asked = 0;

    // Wraps around at the end of the list, so a single path can be offered again and again. The
    // list must not be empty, since the remainder by zero is undefined.
    std::string next() { return paths[asked++ % paths.size()]; }
};

TEST_F(NewFilesTest, PassesOverTakenPathsWithoutFollowingALink) {
    // With no bits masked, the mode found on the new file is exactly the one passed in.
    testsupport::Umask mask(0);
    writeHostFile("first", "keep");
    // The target does not exist, so following the link would create it. The link must count as a
    // taken name instead.
    ASSERT_EQ(::symlink("made-through-link", "second"), 0);
    Candidates candidates{{"first", "second", "third", "fourth"}};
    std::string path;
    // The limit of 10 is not reached: "first" and "second" are taken and "third" succeeds. The
    // lambda captures by reference so that the count in candidates can be checked afterwards.
    const int fd = platform::openNewFileAtFreePath(AT_FDCWD, [&] { return candidates.next(); }, 10, O_WRONLY, 0600,
                                                   path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "new", 3), 3) << "opened for writing";
    ::close(fd);
    EXPECT_EQ(path, "third");
    EXPECT_EQ(candidates.asked, 3u) << "no name is asked for past the one taken";
    EXPECT_EQ(readHostFile("third"), "new");
    EXPECT_EQ(hostMode("third"), 0600u);
    EXPECT_EQ(readHostFile("first"), "keep");
    EXPECT_FALSE(hostExists("made-through-link"));
}

TEST_F(NewFilesTest, EndsTheSearchWhenNoPathIsFreeOrAPathCannotBeMade) {
    writeHostFile("taken", "keep");
    struct Row {
        const char* description;
        std::vector<std::string> paths;
        std::size_t asked;  // how many paths were tried
        int error;
    };
    // Only a taken name lets the search go on. In the first row "taken" is offered until the limit
    // of 5 is used up. In the second the first path is passed over and the missing directory ends
    // the search at the second try, so "free" is never made although it would have worked.
    const Row rows[] = {
        {"every path taken", {"taken"}, 5, EEXIST},
        {"a path in no directory", {"taken", "missing/name", "free"}, 2, ENOENT},
        {"a path through a file", {"taken/name", "free"}, 1, ENOTDIR},
    };
    for (const Row& row : rows) {
        Candidates candidates{row.paths};
        std::string path;
        // Cleared so that an error left over from an earlier call cannot be mistaken for the one
        // expected.
        errno = 0;
        EXPECT_EQ(platform::openNewFileAtFreePath(AT_FDCWD, [&] { return candidates.next(); }, 5, O_RDWR, 0600, path),
                  -1)
            << row.description;
        EXPECT_EQ(errno, row.error) << row.description;
        EXPECT_EQ(candidates.asked, row.asked) << row.description;
        EXPECT_FALSE(hostExists("free")) << row.description;
    }
    // None of the failed searches may have truncated or replaced the file that stood in the way.
    EXPECT_EQ(readHostFile("taken"), "keep");
}

}  // namespace
