// What helper threads must keep off, checked where it is entered: the one writer of the file
// state, the screen and the ends of the program. A helper's step there ends the process at
// once in a build with the consistency checks.
#include <gtest/gtest.h>

#include "core/file_state.h"
#include "core/messages.h"
#include "tests/support/helper_thread.h"

namespace {

TEST(MainThreadOnly, AHelperThatTouchesTheFileStateOrTheScreenIsStopped) {
    if (!testsupport::assertsBuilt) GTEST_SKIP() << "built without the consistency checks";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* description;
        void (*step)();
    };
    const Row rows[] = {
        {"recording a stream", [] { trackMemberStream(nullptr); }},
        {"keeping the temporary archive", [] { keepTempArchive(); }},
        {"deleting the output", [] { releaseOutputFile(); }},
        {"entering the copy phase", [] { enterCopyPhase(); }},
        {"the error stream", [] { printError("x"); }},
        {"a notice", [] { printNotice("x"); }},
        {"the result's bytes", [] { printResultBytes("x"); }},
        {"a question", [] { askYesNo(); }},
        {"a fatal error", [] { fatalError(errCannotRead); }},
        {"the program's end", [] { exitProgram(0); }},
    };
    for (const Row& row : rows)
        EXPECT_DEATH(testsupport::runOnHelperThread(row.step), testsupport::helperCheckMessage) << row.description;
}

}  // namespace
