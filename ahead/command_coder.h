// The coder context of the program's one thread. It belongs to the run of a command: the
// command's entry makes one, and the operations reach it through commandCoder() while it
// lives. Its failures end the program quoting the names of the files in hand
// (FileState.readingName and FileState.writingName).
#pragma once

#include <memory>

#include "engine/coder_context.h"

class CommandCoder {
public:
    CommandCoder();
    ~CommandCoder();
    CommandCoder(const CommandCoder&) = delete;
    CommandCoder& operator=(const CommandCoder&) = delete;

private:
    std::unique_ptr<CoderContext> coder_;
    CoderContext* outer_;  // the one in use before this one, again when this one ends
};

// The context of the command being run; there must be one.
CoderContext& commandCoder();
