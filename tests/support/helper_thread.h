// The checks that helper threads keep off what only the main thread may touch: a step run on
// a helper of its own, which the consistency checks of an asserts build end at once.
#pragma once

#include <functional>

namespace testsupport {

// Whether the consistency checks (assert) are built in.
#ifdef NDEBUG
inline constexpr bool assertsBuilt = false;
#else
inline constexpr bool assertsBuilt = true;
#endif

// Runs step on a new thread made a helper (platform::becomeHelperThread) and waits for it.
void runOnHelperThread(const std::function<void()>& step);

// What the check prints as it ends the process: the expression it found false.
inline constexpr const char* helperCheckMessage = "onHelperThread";

}  // namespace testsupport
