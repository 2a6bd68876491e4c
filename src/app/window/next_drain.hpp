#pragma once
// A queue drain reschedules itself however the handling of its events ends.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace tolvane::app {

inline constexpr int DRAIN_INTERVAL_MS = 100;

class NextDrain {
public:
    NextDrain(QWidget* root, std::function<void()> drain) : root_(root), drain_(std::move(drain)) {}
    NextDrain(const NextDrain&) = delete;
    NextDrain& operator=(const NextDrain&) = delete;
    ~NextDrain() { QTimer::singleShot(DRAIN_INTERVAL_MS, root_, drain_); }

private:
    QWidget* root_;
    std::function<void()> drain_;
};

}  // namespace tolvane::app
