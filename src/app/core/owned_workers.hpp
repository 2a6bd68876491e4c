#pragma once
// The window's background threads: each one is owned here, asked to stop and joined when
// the window closes, so no worker outlives the window or writes into a closed program.
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tolvane::app {

class OwnedWorkers {
public:
    OwnedWorkers() = default;
    OwnedWorkers(const OwnedWorkers&) = delete;
    OwnedWorkers& operator=(const OwnedWorkers&) = delete;
    ~OwnedWorkers() { stop_and_join(); }

    // Runs `body` on a new thread; its token reports the stop request of stop_and_join.
    void start(std::function<void(std::stop_token)> body);

    // Requests every worker to stop, then waits for all of them. Idempotent.
    void stop_and_join();

    // Workers that have not yet returned.
    std::size_t running() const;

private:
    struct Worker {
        std::jthread thread;
        bool finished = false;
    };
    void reap_finished();  // joins the threads that have returned; lock held

    mutable std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace tolvane::app

namespace tolvane::app {

// Raised inside a worker whose stop was requested, to leave its work at once.
class WorkerStopped : public std::exception {
public:
    const char* what() const noexcept override { return "stopped"; }
};

}  // namespace tolvane::app
