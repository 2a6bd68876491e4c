#include <gtest/gtest.h>

#include "app/core/platform/close_request.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvane::platform {
namespace {

#ifdef _WIN32
// What the installer does: find the window by its class (this process's one: other tests may
// run at the same time) and send it WM_CLOSE. Windows need a desktop: under Wine an X server.
HWND own_close_request_window() {
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, kCloseRequestWindowClass, nullptr));) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) return window;
    }
    return nullptr;
}

TEST(CloseRequestWindow, TheInstallersCloseMessageReachesTheCallbackUntilTheWindowGoes) {
    int requests = 0;
    {
        const CloseRequestWindow window([&requests] { ++requests; });
        const HWND found = own_close_request_window();
        ASSERT_NE(found, nullptr);
        EXPECT_FALSE(IsWindowVisible(found));
        SendMessageW(found, WM_CLOSE, 0, 0);
        EXPECT_EQ(requests, 1);
        EXPECT_TRUE(IsWindow(found));  // only its owner decides when the program ends
    }
    EXPECT_EQ(own_close_request_window(), nullptr);
    EXPECT_EQ(requests, 1);
}

TEST(CloseRequestWindow, TwoWindowsOneAfterTheOtherEachReachTheirOwnCallback) {
    int first = 0;
    int second = 0;
    {
        const CloseRequestWindow window([&first] { ++first; });
    }
    const CloseRequestWindow window([&second] { ++second; });
    SendMessageW(own_close_request_window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}
#else
TEST(CloseRequestWindow, NeverCallsOffWindows) {
    int requests = 0;
    {
        const CloseRequestWindow window([&requests] { ++requests; });
    }
    EXPECT_EQ(requests, 0);
}
#endif

}  // namespace
}  // namespace tolvane::platform
