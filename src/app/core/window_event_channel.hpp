#pragma once
// The one channel from the workers to the window: any thread posts typed events; the UI
// thread takes them in posting order. Posting onto an empty channel calls `wake`, which
// the window implements as a queued call onto its UI thread, so nothing polls.
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "app/core/window_events.hpp"

namespace tolvane::app {

class WindowEventChannel {
public:
    explicit WindowEventChannel(std::function<void()> wake) : wake_(std::move(wake)) {}

    void post(WindowEvent event) {
        bool was_empty = false;
        {
            std::lock_guard lock(mutex_);
            was_empty = events_.empty();
            events_.push_back(std::move(event));
        }
        if (was_empty && wake_) wake_();
    }

    // Everything posted so far, oldest first.
    std::deque<WindowEvent> take_all() {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }

private:
    std::function<void()> wake_;
    std::mutex mutex_;
    std::deque<WindowEvent> events_;
};

}  // namespace tolvane::app
