// Tasks shared out to threads each run once, and a failure reaches the caller as thrown.
#include "report/tasks_on_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.hpp"

namespace tolvane {
namespace {

TEST(TasksOnThreads, EveryTaskRunsOnceAndOneThreadIsTheCallersOwn) {
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
            // Atomic, because several threads may count at once; the counters start at zero.
            std::vector<std::atomic<int>> runs(count);
            std::atomic<bool> off_the_caller = false;
            const auto caller = std::this_thread::get_id();
            run_tasks_on_threads(count, threads, [&](std::size_t i) {
                ++runs[i];
                if (std::this_thread::get_id() != caller) off_the_caller = true;
            });
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << threads << " threads, task " << i;
            // Other threads take part only when there is more than one thread and more than one
            // task: 8 threads with a single task leave it to the caller.
            EXPECT_EQ(off_the_caller, threads > 1 && count > 1) << threads << " threads, " << count << " tasks";
        }
    }
}

TEST(TasksOnThreads, AFailureReachesTheCallerAsThrown) {
    for (const unsigned threads : {1u, 3u, 8u}) {
        // The first, an inner and the last of 50 tasks. Exactly one task throws, so the expected
        // message does not depend on the order in which threads run.
        for (const std::size_t failing : {std::size_t{0}, std::size_t{17}, std::size_t{49}}) {
            try {
                run_tasks_on_threads(50, threads, [&](std::size_t i) {
                    if (i == failing) throw ValueError("task " + std::to_string(i) + " failed");
                });
                ADD_FAILURE() << "no failure with " << threads << " threads";
            } catch (const ValueError& error) {
                // Catching ValueError by its own type, with its text intact, shows that the
                // exception was carried over to the caller and not replaced by a general one.
                EXPECT_EQ(std::string(error.what()), "task " + std::to_string(failing) + " failed");
            }
        }
    }
}

}  // namespace
}  // namespace tolvane
