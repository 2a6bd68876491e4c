#include "report/tasks_on_threads.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tolvane {

void run_tasks_on_threads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
    if (threads < 2) {
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failure_mutex;
    std::exception_ptr failure;
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                task(i);
            } catch (...) {
                const std::scoped_lock lock(failure_mutex);
                if (!failure) failure = std::current_exception();
                next = count;  // the others start nothing more
                return;
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        try {
            for (unsigned worker = 0; worker < threads; ++worker) workers.emplace_back(work);
        } catch (const std::system_error&) {  // no more threads to be had: fewer do the work
        }
        if (workers.empty()) work();  // not even one: the calling thread does it all
    }                                 // joined
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tolvane
