#include "app/core/platform/close_request.hpp"

#include <string_view>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvane::platform {

#ifdef _WIN32
namespace {

LRESULT CALLBACK close_request_procedure(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
    if (message == WM_CLOSE) {
        if (const auto* owner = reinterpret_cast<const CloseRequestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            owner->request_close();
        return 0;  // the window itself goes with its owner
    }
    return DefWindowProcW(window, message, w_param, l_param);
}

BOOL CALLBACK cancel_dialog(HWND window, LPARAM) {
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    // "#32770" is the system's dialog class: file dialogs and message boxes.
    if (IsWindowVisible(window) && std::wstring_view(class_name) == L"#32770") {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

}  // namespace

void cancel_system_dialogs() { EnumThreadWindows(GetCurrentThreadId(), cancel_dialog, 0); }

CloseRequestWindow::CloseRequestWindow(std::function<void()> close) : close_(std::move(close)) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = close_request_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = kCloseRequestWindowClass;
    RegisterClassExW(&window_class);  // fails harmlessly when registered already
    // Top level (never HWND_MESSAGE), so that FindWindow finds it; never shown.
    const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kCloseRequestWindowClass, L"Tolvane CAN", WS_POPUP, 0, 0, 0,
                                        0, nullptr, nullptr, instance, nullptr);
    if (!window) return;  // the program runs on; only an installer's request goes unheard
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
}

CloseRequestWindow::~CloseRequestWindow() {
    if (window_) DestroyWindow(static_cast<HWND>(window_));
}

#else

void cancel_system_dialogs() {}

CloseRequestWindow::CloseRequestWindow(std::function<void()> close) : close_(std::move(close)) {}

CloseRequestWindow::~CloseRequestWindow() = default;

#endif

}  // namespace tolvane::platform
