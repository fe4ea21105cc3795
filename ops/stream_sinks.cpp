/*
 * Supplies the stream that receives each member's decoded data: start returns it, and whatever
 * framing there is goes into that same stream around the data, while names shown on the screen go
 * through printOutput.
 */
#include "ops/stream_sinks.h"

#include "core/file_state.h"
#include "core/messages.h"
#include "core/records.h"
#include "platform/file.h"

NullSink::~NullSink() {
    // The tracked pointer would otherwise outlive nullFile_; a different stream tracked by now is
    // left alone.
    if (FileState.memberStream == &nullFile_) trackMemberStream(nullptr);
}

platform::Stream& NullSink::start(const PlannedMember& member) {
    printOutput(shownName(member) + " ");
    if (!nullFile_.isOpen()) {
        platform::Handle handle = platform::noHandle;
        if (platform::openNullDevice(handle) != platform::Status::ok) fatalError(errCannotCreateFile, "nul");
        nullFile_.attach(handle);
    }
    trackMemberStream(&nullFile_);
    return nullFile_;
}

platform::Stream& StreamSink::start(const PlannedMember& member) {
    if (framed_) writeOutputText(output_, textf("<<< %s >>>\n", shownName(member).c_str()));
    if (namesShown_) printOutput(shownName(member) + " ");
    // Pushes out the frame line and anything still pending, so a failed write surfaces before this
    // member's data follows.
    if (!output_.flush()) failOutputWrite();
    return output_;
}

bool StreamSink::writesToConsole() const { return platform::isConsole(output_.handle()); }

std::string StreamSink::finish(const PlannedMember& /*member*/, bool /*damaged*/) {
    // Written after a damaged member too, so the next "<<<" line never continues its last line.
    if (framed_) writeOutputText(output_, "\n");
    return {};
}

ViewerSink::ViewerSink(platform::Stream& file) : StreamSink(file, SwitchFlags.flagV != 2, true) {}

void ViewerSink::begin(const ReadingPlan& /*plan*/) {
    if (SwitchFlags.flagV == 1)
        writeOutputText(output(), textf(textOf(textExtractingFromHeading), CommandLine.archiveName.c_str()));
}
