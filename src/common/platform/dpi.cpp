/*
 * Declares the process DPI aware on Windows through whichever call the system has, and turns a
 * screen's pixel density into a bounded GUI scale. The two functions share no state.
 */
#include "common/platform/dpi.hpp"

#include <algorithm>
#include <cmath>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvane::platform {

#ifdef _WIN32
namespace {

// Looked up at run time, so a Windows without the newer calls still starts.
template <typename Function>
Function find_function(const wchar_t* library, const char* name) {
    // The module is never freed, so the returned pointer stays valid for the caller.
    HMODULE module = LoadLibraryW(library);
    if (!module) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

void enable_windows_dpi() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    using SetAwareness = HRESULT(WINAPI*)(int);
    using SetAware = BOOL(WINAPI*)();
    constexpr int per_monitor_dpi_aware = 2;  // PROCESS_PER_MONITOR_DPI_AWARE
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 is the pseudo handle -4.
    const HANDLE per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));

    // Newest first: the first call that exists decides, and its result is not checked, so older
    // ones are tried only when a name is missing.
    if (auto set_context = find_function<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        set_context(per_monitor_v2);
        return;
    }
    if (auto set_awareness = find_function<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
        set_awareness(per_monitor_dpi_aware);
        return;
    }
    if (auto set_aware = find_function<SetAware>(L"user32.dll", "SetProcessDPIAware")) set_aware();
}

#else

void enable_windows_dpi() {}

#endif

double gui_scale_factor(double pixels_per_inch) {
    if (!std::isfinite(pixels_per_inch)) return 1.0;
    // 108 ppi gives 1.5; 60 ppi is raised to 1.0 and 220 ppi lowered to 2.0.
    return std::clamp(pixels_per_inch / 72.0, 1.0, 2.0);
}

}  // namespace tolvane::platform
