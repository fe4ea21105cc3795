#include "ahead/command_coder.h"

#include <cassert>

#include "core/file_state.h"
#include "core/records.h"
#include "core/reporter.h"

namespace {

// The coder of the command in progress: each CommandCoder sets it and puts the one before back,
// so no command leaves its coder behind.
CoderContext* current = nullptr;

}  // namespace

CommandCoder::CommandCoder() : coder_(std::make_unique<CoderContext>()), outer_(current) {
    coder_->readingName = &FileState.readingName;
    coder_->writingName = &FileState.writingName;
    coder_->markWriter = reportProgressMark;
    current = coder_.get();
}

CommandCoder::~CommandCoder() { current = outer_; }

CoderContext& commandCoder() {
    assert(current != nullptr);
    return *current;
}
