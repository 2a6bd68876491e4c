#pragma once
// How many threads a log is read with.
#include <cstdlib>
#include <string_view>

namespace tolvane {

inline constexpr unsigned kMaxWorkerThreads = 16;

// TOLVANE_CAN_THREADS when it is a whole number from 1 (the serial path) up; otherwise the
// processors this process may use, at most kMaxWorkerThreads.
unsigned worker_threads();

}  // namespace tolvane
