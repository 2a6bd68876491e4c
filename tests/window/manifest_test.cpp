// The application manifest that the window's programs carry (and so this test program).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Read before main(), before any call of the program could set it.
const DPI_AWARENESS kAwarenessAtStart = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());

TEST(ApplicationManifest, PerMonitorDpiAwareFromTheStart) {
    EXPECT_EQ(kAwarenessAtStart, DPI_AWARENESS_PER_MONITOR_AWARE);
}

// Narrow-character calls of the system and the C library take and give UTF-8, as the program's
// texts are (Windows 10 1903 and later; Wine too).
TEST(ApplicationManifest, TheCodePageIsUtf8) { EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)); }

TEST(ApplicationManifest, ItIsTheProgramsFirstManifestResource) {
    const HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr);
    const HGLOBAL loaded = LoadResource(nullptr, manifest);
    const std::string text(static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, manifest));
    for (const char* setting : {"PerMonitorV2", "<activeCodePage", ">UTF-8<", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a",
                                "requestedExecutionLevel level=\"asInvoker\""})
        EXPECT_NE(text.find(setting), std::string::npos) << setting;
}

}  // namespace
