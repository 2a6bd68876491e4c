#pragma once
// Lets another program ask the running window to close, as the installer does before it replaces
// the program's files. On Windows this is a hidden top-level window of the class "RuzedeApp",
// whose WM_CLOSE calls `close` on the thread that made it (the UI thread, whose event loop
// dispatches the message); elsewhere it does nothing.
#include <functional>

namespace tolvane::platform {

inline constexpr wchar_t kCloseRequestWindowClass[] = L"RuzedeApp";

// Cancels the system's own dialogs that this thread shows (file dialogs, message boxes), as
// their Cancel button or their close box would; elsewhere it does nothing.
void cancel_system_dialogs();

class CloseRequestWindow {
public:
    explicit CloseRequestWindow(std::function<void()> close);
    ~CloseRequestWindow();
    CloseRequestWindow(const CloseRequestWindow&) = delete;
    CloseRequestWindow& operator=(const CloseRequestWindow&) = delete;

    void request_close() const { close_(); }

private:
    std::function<void()> close_;
    [[maybe_unused]] void* window_ = nullptr;  // the hidden window; Windows only
};

}  // namespace tolvane::platform
