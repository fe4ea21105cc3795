/*
 * Turns each member outcome the program reports into a code for the caller's callback and
 * remembers whether any was other than extracted. The memory is updated before the callback is
 * looked at, so anyMissed answers without a callback too.
 */
#include "api/library_reporter.h"

#include "api/archive_reader.h"
#include "format/member_header.h"
#include "platform/path.h"

namespace {

int outcomeCode(MemberOutcome outcome) {
    switch (outcome) {
    case MemberOutcome::extracted: return ZRV_EXTRACTED;
    case MemberOutcome::damaged: return ZRV_DAMAGED;
    case MemberOutcome::skippedUnsafeName: return ZRV_SKIPPED_UNSAFE_NAME;
    case MemberOutcome::skippedMethod:
    case MemberOutcome::skippedNoCrc: return ZRV_SKIPPED_METHOD;
    case MemberOutcome::skippedCannotCreate: return ZRV_SKIPPED_CANNOT_CREATE;
    case MemberOutcome::skippedReadOnly: return ZRV_SKIPPED_READ_ONLY;
    case MemberOutcome::skippedExisting:
    case MemberOutcome::skippedAnswer: return ZRV_SKIPPED_EXISTING;
    }
    return ZRV_SKIPPED_CANNOT_CREATE;
}

}  // namespace

void LibraryReporter::member(std::string_view path, MemberOutcome outcome) {
    if (outcome != MemberOutcome::extracted) missed_ = true;
    if (!callback_) return;
    // The path is the output's, unless the member has none (its stored name stands there).
    const std::string_view stored(memberName);
    const std::string hostPath = path == stored ? std::string() : platform::hostPath(path);
    // Both strings live only until the callback returns, so a callback that keeps a name must copy
    // it.
    callback_(context_, utf8NameOf(stored).c_str(), hostPath.c_str(), outcomeCode(outcome));
}
