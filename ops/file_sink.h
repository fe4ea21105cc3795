// Commands e and x: each member to its own file below the target directory, which replaces a
// file standing there only when complete.
#pragma once

#include <optional>
#include <string>

#include "ops/extraction_sink.h"

class FileSink : public ExtractionSink {
public:
    ReadingCommand command() const override { return ReadingCommand::extract; }
    // Only with switch m: without it, an existing file or a missing directory is a question.
    bool meltsAhead() const override;
    bool takesHelperFiles() const override { return true; }
    void shareOutputsWith(MeltingAhead& ahead) override { ahead_ = &ahead; }
    void offerFile(const AheadFile& file) override { offered_ = file; }
    bool takeFile(platform::Handle file) override;

    void begin(const ReadingPlan& plan) override;
    bool settle(const PlannedMember& member) override;
    std::string shownName(const PlannedMember& member) const override;
    bool create(const PlannedMember& member) override;
    platform::Stream& start(const PlannedMember& member) override;
    std::string finish(const PlannedMember& member, bool damaged) override;

private:
    bool staysInside(const std::string& path) const;
    std::optional<MemberOutcome> prepareOutput(const std::string& path);
    std::string spelledForMaking(const std::string& directory) const;
    bool isPreparedDirectory(const std::string& directory) const;
    void notePreparedDirectory(const std::string& path);
    void shareDirectoryOf(const std::string& path);

    std::string target_;  // the home directory, else the current one (empty)
    platform::Stream outputFile_;  // the member's file, under its temporary name
    // The directory of the last output whose directories were all found or made: the members
    // of one directory follow each other, so their directories are looked up once. Kept only
    // while the run keeps what it learns of the host (see platform/lookup_cache.h).
    std::string preparedDirectory_;
    // With helpers that melt into files of their own: they are told the directories of the
    // outputs, to make the files of their members in, and offer the file of the member that
    // create is at, which create may make its output (adopted_).
    MeltingAhead* ahead_ = nullptr;
    AheadFile offered_;
    platform::Handle adopted_ = platform::noHandle;
};
