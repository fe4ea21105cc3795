/*
 * Runs a step on a fresh thread, joined before returning because the lambda borrows step by
 * reference.
 */
#include "tests/support/helper_thread.h"

#include <thread>

#include "platform/calls.h"

namespace testsupport {

void runOnHelperThread(const std::function<void()>& step) {
    std::thread helper([&step] {
        platform::becomeHelperThread();
        step();
    });
    helper.join();
}

}  // namespace testsupport
