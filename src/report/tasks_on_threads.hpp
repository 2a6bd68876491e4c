#pragma once
// Independent tasks shared out to a few threads, for passes whose results each task keeps
// in its own place.
#include <cstddef>
#include <functional>

namespace tolvane {

// Runs `task(i)` for every i < `count` on up to `threads` threads; with one thread (or one
// task), or when no thread can be started, on the calling thread alone. The first failure is thrown to the caller once
// every thread is joined; tasks not yet started then are skipped.
void run_tasks_on_threads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task);

}  // namespace tolvane
