#pragma once
// Lets another program ask the running window to close, as the installer does before it replaces
// the program's files, and a second start of the program hand it the files it was started with.
// On Windows this is a hidden top-level window of the class "RuzedeApp", whose WM_CLOSE calls
// `close` and whose WM_COPYDATA (from hand_files_to_running_window) calls `open_files`, on the
// thread that made it (the UI thread, whose event loop dispatches the messages); elsewhere it
// does nothing.
#include <functional>
#include <string>
#include <vector>

namespace tolvane::platform {

inline constexpr wchar_t kCloseRequestWindowClass[] = L"RuzedeApp";

// Cancels the system's own dialogs that this thread shows (file dialogs, message boxes), as
// their Cancel button or their close box would; elsewhere it does nothing.
void cancel_system_dialogs();

// Gives `files` to the program's window running for this user, if there is one: true when it
// took them (this start then has nothing left to do). Always false off Windows.
bool hand_files_to_running_window(const std::vector<std::string>& files);

class CloseRequestWindow {
public:
    using OpenFiles = std::function<void(const std::vector<std::string>&)>;
    explicit CloseRequestWindow(std::function<void()> close, OpenFiles open_files = {});
    ~CloseRequestWindow();
    CloseRequestWindow(const CloseRequestWindow&) = delete;
    CloseRequestWindow& operator=(const CloseRequestWindow&) = delete;

    void request_close() const { close_(); }
    void request_open(const std::vector<std::string>& files) const {
        if (open_files_) open_files_(files);
    }

private:
    std::function<void()> close_;
    OpenFiles open_files_;
    [[maybe_unused]] void* window_ = nullptr;  // the hidden window; Windows only
};

}  // namespace tolvane::platform
