#include "platform/cores.h"

#include <sched.h>
#include <sys/resource.h>

#include <cstdint>
#include <thread>

namespace platform {

unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // A mask larger than cpu_set_t holds (more than 1024 processors) or none at all.
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
}

std::size_t openFilesAllowed() {
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    return limit.rlim_cur > 0 ? static_cast<std::size_t>(limit.rlim_cur) : 1;
}

}  // namespace platform
