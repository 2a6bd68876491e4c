/*
 * Runs each body on its own thread, held in a mutex-guarded list whose nodes never move, so a
 * thread can flag its own node when the body returns. The next start joins flagged threads;
 * stop_and_join takes the rest.
 */
#include "app/core/owned_workers.hpp"

namespace tolvane::app {

void OwnedWorkers::start(std::function<void(std::stop_token)> body) {
    std::lock_guard lock(mutex_);
    reap_finished();
    Worker& worker = workers_.emplace_back();
    worker.thread = std::jthread([this, &worker, body = std::move(body)](std::stop_token stop) {
        body(std::move(stop));
        std::lock_guard done(mutex_);
        worker.finished = true;
    });
}

void OwnedWorkers::reap_finished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished) {
            // Cannot deadlock under the lock: the flag was set under it, so that thread needs it
            // no more.
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void OwnedWorkers::stop_and_join() {
    std::list<Worker> all;
    {
        std::lock_guard lock(mutex_);
        for (auto& worker : workers_) worker.thread.request_stop();
        // Swapping lists keeps node addresses, so references held by running threads stay valid.
        all.swap(workers_);
    }
    // Joined outside the lock: a finishing worker takes it to mark itself done.
    for (auto& worker : all)
        if (worker.thread.joinable()) worker.thread.join();
}

std::size_t OwnedWorkers::running() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& worker : workers_) count += worker.finished ? 0 : 1;
    return count;
}

}  // namespace tolvane::app
