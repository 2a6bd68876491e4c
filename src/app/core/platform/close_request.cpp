#include "app/core/platform/close_request.hpp"

#include <string_view>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvane::platform {

#ifdef _WIN32
namespace {

// Marks a WM_COPYDATA as files to open: UTF-8 paths, each ended by a zero byte.
constexpr ULONG_PTR kOpenFilesData = 0x544F4C46;  // "TOLF"

LRESULT CALLBACK close_request_procedure(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
    const auto* owner = reinterpret_cast<const CloseRequestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_CLOSE) {
        if (owner) owner->request_close();
        return 0;  // the window itself goes with its owner
    }
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l_param);
        if (!owner || !data || data->dwData != kOpenFilesData || !data->lpData) return FALSE;
        std::vector<std::string> files;
        const std::string_view text(static_cast<const char*>(data->lpData), data->cbData);
        for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string_view::npos; start = end + 1)
            if (end > start) files.emplace_back(text.substr(start, end - start));
        owner->request_open(files);
        return TRUE;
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

bool hand_files_to_running_window(const std::vector<std::string>& files) {
    const HWND running = FindWindowW(kCloseRequestWindowClass, nullptr);
    if (!running) return false;
    std::string text;
    for (const std::string& file : files) text += file + '\0';
    COPYDATASTRUCT data{kOpenFilesData, static_cast<DWORD>(text.size()), text.data()};
    AllowSetForegroundWindow(ASFW_ANY);  // the running window may come to the front
    DWORD_PTR taken = FALSE;
    return SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                               &taken) &&
           taken;
}

CloseRequestWindow::CloseRequestWindow(std::function<void()> close, OpenFiles open_files)
    : close_(std::move(close)), open_files_(std::move(open_files)) {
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

bool hand_files_to_running_window(const std::vector<std::string>&) { return false; }

CloseRequestWindow::CloseRequestWindow(std::function<void()> close, OpenFiles open_files)
    : close_(std::move(close)), open_files_(std::move(open_files)) {}

CloseRequestWindow::~CloseRequestWindow() = default;

#endif

}  // namespace tolvane::platform
