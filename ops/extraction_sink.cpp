/*
 * Shared fallbacks for the sinks: a member's shown name and its report both rest on the global
 * memberName, and failed writes end in fatalError.
 */
#include "ops/extraction_sink.h"

#include "core/file_state.h"
#include "core/messages.h"
#include "core/records.h"
#include "format/member_header.h"

// The leading :: is needed: unqualified, the name would find this method, not the free function.
std::string ExtractionSink::shownName(const PlannedMember& /*member*/) const { return ::shownName(memberName); }

void failOutputWrite() { fatalError(errCannotWrite, FileState.writingName); }

void writeOutputText(platform::Stream& stream, std::string_view text) {
    if (!stream.writeText(text)) failOutputWrite();
}

void reportMember(const PlannedMember& member, MemberOutcome outcome) {
    // memberName must still be this member's when outputPath is empty.
    reporter().member(member.outputPath.empty() ? std::string_view(memberName) : member.outputPath, outcome);
}
