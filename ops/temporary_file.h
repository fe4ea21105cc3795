// Files written under a temporary name beside their final place, so that an existing file is
// replaced only by a complete one.
#pragma once

#include <string>

#include "platform/file.h"

// Creates a new file with an unused name in the directory of path and opens it for writing;
// temporary receives its name. Fails only when no name can be had or the directory refuses.
platform::Status createTemporaryBeside(const std::string& path, platform::Handle& handle, std::string& temporary);
