#pragma once
// A text value that widgets show or edit directly. Every write calls the watchers,
// also when the new value equals the old one, so a rebuilt widget shows the current
// value at once and a repeated choice still reaches its handler.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::app {

class ObservableText {
public:
    using Watcher = std::function<void(const std::string&)>;
    using WatcherId = std::size_t;

    explicit ObservableText(std::string value = {}) : value_(std::move(value)) {}
    ObservableText(const ObservableText&) = delete;
    ObservableText& operator=(const ObservableText&) = delete;

    const std::string& get() const { return value_; }

    void set(std::string value) {
        value_ = std::move(value);
        // A watcher may add or remove watchers; call the ones present now, on a copy.
        const auto watchers = watchers_;
        for (const auto& [id, watcher] : watchers)
            if (is_watching(id)) watcher(value_);
    }

    WatcherId watch(Watcher watcher) {
        watchers_.emplace_back(++last_id_, std::move(watcher));
        return last_id_;
    }

    void unwatch(WatcherId id) {
        std::erase_if(watchers_, [id](const auto& entry) { return entry.first == id; });
    }

private:
    bool is_watching(WatcherId id) const {
        for (const auto& entry : watchers_)
            if (entry.first == id) return true;
        return false;
    }

    std::string value_;
    std::vector<std::pair<WatcherId, Watcher>> watchers_;
    WatcherId last_id_ = 0;
};

}  // namespace tolvane::app
