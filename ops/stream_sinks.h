// Commands t and p: the members decoded into one stream each, the null device's (t, where only
// the CRC counts), standard output's (p) or the viewer's file (p with switch v).
#pragma once

#include <string>

#include "ops/extraction_sink.h"

// t: opens the null device at the first member tested and keeps it for the others.
class NullSink : public ExtractionSink {
public:
    ~NullSink() override;
    ReadingCommand command() const override { return ReadingCommand::test; }
    bool meltsAhead() const override { return true; }
    bool discards() const override { return true; }
    platform::Stream& start(const PlannedMember& member) override;

private:
    platform::Stream nullFile_;
};

// p: into output, which the caller has set up as the member stream; unless raw, each member
// framed by a "<<< name >>>" line before it and a line end after it.
class StreamSink : public ExtractionSink {
public:
    StreamSink(platform::Stream& output, bool framed) : output_(output), framed_(framed) {}
    ReadingCommand command() const override { return ReadingCommand::print; }
    bool meltsAhead() const override { return true; }
    platform::Stream& start(const PlannedMember& member) override;
    bool writesToConsole() const override;
    std::string finish(const PlannedMember& member, bool damaged) override;
    // The members' names are not shown on the screen: it may be showing their data.
    bool saysDone() const override { return namesShown_; }

protected:
    StreamSink(platform::Stream& output, bool framed, bool namesShown)
        : output_(output), framed_(framed), namesShown_(namesShown) {}
    platform::Stream& output() { return output_; }

private:
    platform::Stream& output_;
    const bool framed_;
    const bool namesShown_ = false;
};

// p with switch v: into the file that the viewer program is then started on, the members'
// names shown on the screen as they are written. With v1 the file opens with a heading that
// names the archive; with v2 the members are not framed.
class ViewerSink : public StreamSink {
public:
    explicit ViewerSink(platform::Stream& file);
    void begin(const ReadingPlan& plan) override;
};
