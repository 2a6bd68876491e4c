#pragma once
// Hands the events of one widget to a function: a rule of one widget needs no class of its own.
#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

namespace tolvane::app {

class EventHook : public QObject {
public:
    // The function returns true when it consumed the event. The hook lives as long as `watched`.
    using Handler = std::function<bool(QEvent*)>;

    static void install(QObject* watched, Handler handler) { new EventHook(watched, std::move(handler)); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return handler_(event); }

private:
    EventHook(QObject* watched, Handler handler) : QObject(watched), handler_(std::move(handler)) {
        watched->installEventFilter(this);
    }
    Handler handler_;
};

}  // namespace tolvane::app
