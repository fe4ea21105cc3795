// The processors this process may run on, for the number of threads that code members.
#pragma once

namespace platform {

// How many processors the process may be scheduled on (its affinity mask); at least 1.
unsigned usableCores();

}  // namespace platform
