// The processors this process may run on, for the number of threads that code members, and
// the files it may hold open, for what the threads that help may keep open at once.
#pragma once

#include <cstddef>

namespace platform {

// How many processors the process may be scheduled on (its affinity mask); at least 1.
unsigned usableCores();
// How many descriptors the process may hold open at once (its soft limit); at least 1.
std::size_t openFilesAllowed();

}  // namespace platform
