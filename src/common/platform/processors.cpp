/*
 * Counts the processors in the affinity mask, falling back to the hardware's thread count.
 */
#include "common/platform/processors.hpp"

#include <algorithm>
#include <thread>

#ifndef _WIN32
#include <sched.h>
#endif

namespace tolvane::platform {

unsigned available_processors() {
#ifndef _WIN32
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    // The standard lets hardware_concurrency return 0 when unknown, hence the floor of 1.
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace tolvane::platform
