// Handles of the directories looked at last, so that a name thousands of levels deep is looked
// at through its directory instead of by walking its whole path again: each level of a
// descent is opened through the level above it. Kept only while the run keeps what it learns
// (lookup_cache.h), and forgotten at every change the program makes to a name.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// The stat of a name in a host directory ("" or ending in "/"), of a symbolic link itself
// when followLink is false: 0, or -1 with errno set, exactly as stat or lstat of the joined
// path would give.
int statIn(const std::string& hostDirectory, const std::string& name, struct stat& info, bool followLink);
// The stat of a host directory itself ("" is the current one), as stat of its path would give.
int statDirectory(const std::string& hostDirectory, struct stat& info);
// An open, readable descriptor of a host directory, as open of its path would give (-1 and
// errno on failure); the caller closes it.
int openDirectory(const std::string& hostDirectory);

void forgetDirectoryHandles();

}  // namespace platform
