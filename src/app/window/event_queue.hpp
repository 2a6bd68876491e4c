#pragma once
// The FIFO queue by which background workers reach the window: workers put
// (event name, payload) pairs, only the UI thread takes them, without waiting.
#include <any>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace tolvane::app {

struct WindowEvent {
    std::string name;
    std::any payload;
};

class EventQueue {
public:
    void put(std::string name, std::any payload = {}) {
        std::lock_guard lock(mutex_);
        events_.push_back(WindowEvent{std::move(name), std::move(payload)});
    }

    std::optional<WindowEvent> try_take() {
        std::lock_guard lock(mutex_);
        if (events_.empty()) return std::nullopt;
        WindowEvent event = std::move(events_.front());
        events_.pop_front();
        return event;
    }

private:
    std::mutex mutex_;
    std::deque<WindowEvent> events_;
};

}  // namespace tolvane::app
