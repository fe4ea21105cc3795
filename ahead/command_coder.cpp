#include "ahead/command_coder.h"

#include <cassert>

#include "core/file_state.h"
#include "core/records.h"

namespace {

CoderContext* current = nullptr;

}  // namespace

CommandCoder::CommandCoder() : coder_(std::make_unique<CoderContext>()), outer_(current) {
    coder_->readingName = &FileState.readingName;
    coder_->writingName = &FileState.writingName;
    current = coder_.get();
}

CommandCoder::~CommandCoder() { current = outer_; }

CoderContext& commandCoder() {
    assert(current != nullptr);
    return *current;
}
