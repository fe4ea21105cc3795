// Where the members that e (x), t and p decode go: one sink for each command, which says what
// is written where, whether the decoded data are kept at all, and whether helpers may melt
// the members ahead. The reading plan decides what is done with a member from its header;
// what depends on the disk at the time is the sink's, done when the command is at the member.
#pragma once

#include <string>
#include <string_view>

#include "core/reporter.h"
#include "plan/reading_plan.h"
#include "ahead/melt_ahead.h"
#include "platform/stream.h"

class ExtractionSink {
public:
    virtual ~ExtractionSink() = default;

    // The command whose plan the extraction follows.
    virtual ReadingCommand command() const = 0;
    // Whether helpers may melt the members ahead: no question can be asked at a member, so
    // that what the command does at one never depends on an answer.
    virtual bool meltsAhead() const = 0;
    // The engine's discard flag: the decoded data only run through the CRC (t).
    virtual bool discards() const { return false; }
    // Whether the helpers that melt ahead are to melt each member into a file of its own,
    // which takeFile may take as the member's output in place of writing its bytes.
    virtual bool takesHelperFiles() const { return false; }
    // With helpers' files, before the first member: the helpers that the sink tells where
    // the outputs go (MeltingAhead::outputsGoTo).
    virtual void shareOutputsWith(MeltingAhead& /*ahead*/) {}
    // With helpers' files, just before create: the helper's file of the member (perhaps none),
    // which create may make the output.
    virtual void offerFile(const AheadFile& /*file*/) {}
    // At the member, after start: the helper's finished file of its bytes taken as its output
    // (the handle the sink's from then on), or false where it does not fit.
    virtual bool takeFile(platform::Handle /*file*/) { return false; }

    // Before the first member, after the line naming the archive.
    virtual void begin(const ReadingPlan& /*plan*/) {}
    // The member's place on the disk, settled when the command is at it, and a member the plan
    // skips for its name reported: false skips the member.
    virtual bool settle(const PlannedMember& /*member*/) { return true; }
    // The member's name in the lines about it.
    virtual std::string shownName(const PlannedMember& member) const;
    // Creates the member's output: false when it cannot be created.
    virtual bool create(const PlannedMember& /*member*/) { return true; }
    // The member's line so far, and the stream that takes its data.
    virtual platform::Stream& start(const PlannedMember& member) = 0;
    // Whether the output is a console, which gets no progress bar.
    virtual bool writesToConsole() const { return false; }
    // After the data, written and flushed: the output completed, and the name under which a
    // damaged member was kept beside the file it must not replace (empty for none).
    virtual std::string finish(const PlannedMember& /*member*/, bool /*damaged*/) { return {}; }
    // Whether a member that decoded well ends its line with the word for it.
    virtual bool saysDone() const { return true; }
};

// The write error of the output being written (FileState.writingName): FatalError, the end.
[[noreturn]] void failOutputWrite();
void writeOutputText(platform::Stream& stream, std::string_view text);

// Tells the reporter what became of the member of oldHeader: by its output path, else by its
// stored name.
void reportMember(const PlannedMember& member, MemberOutcome outcome);
