#include "ops/extract.h"

#include <functional>
#include <optional>
#include <string>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/records.h"
#include "engine/engine_io.h"
#include "format/archive_walk.h"
#include "format/member_header.h"
#include "plan/reading_plan.h"
#include "ahead/command_coder.h"
#include "ahead/melt_ahead.h"
#include "ops/progress.h"

namespace {

// A member the plan takes, as far as the sink goes with it before its data: skipped for the
// plan's reasons or the disk's, each said, or its output settled and created (out of the
// helper's file of it, which offer gives, where the sink can). False: skipped.
bool admit(ExtractionSink& sink, const PlannedMember& member, const std::function<void()>& offer) {
    if (!sink.settle(member)) return false;
    if (member.fate == MemberFate::skippedMethod) {
        printOutput(textf(textOf(textSkippedUnknownMethod), sink.shownName(member).c_str()));
        reportMember(member, MemberOutcome::skippedMethod);
        return false;
    }
    if (member.fate == MemberFate::skippedNoCrc) {
        printOutput(textf(textOf(textSkippedNoCrc), sink.shownName(member).c_str()));
        reportMember(member, MemberOutcome::skippedNoCrc);
        return false;
    }
    offer();
    if (!sink.create(member)) {
        printOutput(textf(textOf(textSkippedCannotCreate), sink.shownName(member).c_str()));
        CommandLine.exitStatus = 1;
        reportMember(member, MemberOutcome::skippedCannotCreate);
        return false;
    }
    return true;
}

}  // namespace

void decodeMember(int method, platform::Stream& archive, platform::Stream& output, bool discard) {
    CoderContext& coder = commandCoder();
    EngineIoRecord& io = coder.EngineIo;
    io.input = &archive;
    io.output = &output;
    io.remaining = oldHeader.originalSize();
    io.packedLimit = oldHeader.packedSize();
    io.crc = 0;
    // Discarding holds for this decode only: the copies that may follow write.
    coder.discard = discard;
    decodeByMethod(coder, method);
    coder.discard = false;
}

bool decodedMemberDamaged() {
    // A member whose packed bytes ran out before its size was reached is damaged, whatever
    // its CRC says.
    const EngineIoRecord& io = commandCoder().EngineIo;
    return io.remaining > 0 || (oldHeader.hasCrc() && oldHeader.crc() != io.crc);
}


int extractMembers(ExtractionSink& sink) {
    const ReadingPlan plan(sink.command());
    const bool testing = plan.command() == ReadingCommand::test;
    const char* working = textOf(testing ? textTesting : textMelting);
    const char* done = textOf(testing ? textTested : textMelted);

    int count = 0;
    platform::Stream& archive = findFirstHeader();
    archive.setBufferSize(platform::Stream::defaultBufferSize);
    std::optional<MeltingAhead> ahead;
    const bool helperFiles = sink.meltsAhead() && sink.takesHelperFiles();
    if (sink.meltsAhead()) ahead.emplace(archive, plan, sink.discards(), helperFiles);
    if (helperFiles) sink.shareOutputsWith(*ahead);
    const MemberFileTaker takeFile = [&sink](platform::Handle file) { return sink.takeFile(file); };
    const auto offer = [&] {
        if (helperFiles) sink.offerFile(ahead->fileFor(archive.tell(), oldHeader));
    };
    printNotice(textOf(textExtractingFrom), CommandLine.archiveName);
    sink.begin(plan);

    ArchiveWalk walk(archive, ArchiveWalk::Role::command);
    while (walk.next(oldHeader)) {
        const std::optional<PlannedMember> member = plan.take(oldHeader);
        if (!member || !admit(sink, *member, offer)) continue;

        ++count;
        platform::Stream& output = sink.start(*member);
        // Member data going to the screen gets no progress bar, for this member and all later.
        if (sink.writesToConsole())
            SwitchFlags.flagN = 1;
        else
            output.setBufferSize(platform::Stream::defaultBufferSize);

        startProgress(oldHeader.originalSize(), working);
        if (!ahead || !ahead->write(archive.tell(), oldHeader, output, takeFile))
            decodeMember(methodIndex(oldHeader), archive, output, sink.discards());
        if (!output.flush()) failOutputWrite();
        const bool damaged = decodedMemberDamaged();
        const std::string keptName = sink.finish(*member, damaged);
        closeProgress();
        reportMember(*member, damaged ? MemberOutcome::damaged : MemberOutcome::extracted);
        if (damaged) {
            walk.memberFailed();
            CommandLine.exitStatus = 1;
            printOutput(textOf(textCrcFailed));
            if (!keptName.empty())
                printOutput(textf(textOf(textDamagedKeptBeside), shownName(keptName).c_str(),
                                  sink.shownName(*member).c_str()));
        } else if (sink.saysDone()) {
            printOutput(textf("%s\n", done));
        }
    }
    archive.close();
    trackArchiveStream(nullptr);
    return count;
}
