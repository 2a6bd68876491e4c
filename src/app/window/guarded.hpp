#pragma once
// Event handlers end quietly on a failure: the event loop must keep running and the
// user sees no message (handlers that owe the user one catch it themselves).
#include <type_traits>
#include <utility>

namespace tolvane::app {

template <class Handler>
auto guarded(Handler handler) {
    return [handler = std::move(handler)](auto&&... args) {
        try {
            // Signal arguments the handler does not take (a button's "checked") are dropped.
            if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        } catch (...) {
        }
    };
}

}  // namespace tolvane::app
