#include "common/platform/system_error_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>

#include "common/errors.hpp"
#endif

namespace tolvane::platform {
namespace {

// Messages as the system's table holds them: inserts, their formats and the escapes.
TEST(SystemErrorText, InsertsAreFilledWithTheSubject) {
    struct Case {
        std::string_view message, filled;
    };
    const Case cases[] = {
        {"Bad EXE format for %1.\r\n", "Bad EXE format for 'C:\\r.html'."},
        {"%1 is not a valid Win32 application.\r\n", "'C:\\r.html' is not a valid Win32 application."},
        {"The file %1 and %2 differ.", "The file 'C:\\r.html' and 'C:\\r.html' differ."},
        {"Copy %1!s! now", "Copy 'C:\\r.html' now"},
        {"Insert %10 here", "Insert 'C:\\r.html' here"},
        {"100%% done%nnext line", "100% done\nnext line"},
        {"Cut here%0 not shown", "Cut here"},
        {"Access is denied.  \r\n", "Access is denied."},
        {"ends in %", "ends in %"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(filled_system_message(c.message, "'C:\\r.html'"), c.filled) << c.message;
}

#ifdef _WIN32
// The system's own texts, as the window shows them: the subject named, no insert left over, the
// code after the text instead of another runtime's "[WinError n]" before it.
TEST(SystemErrorText, WindowsTextsNameTheSubjectWithoutInserts) {
    const unsigned long codes[] = {ERROR_BAD_EXE_FORMAT, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
                                   ERROR_NO_ASSOCIATION, ERROR_FILE_EXISTS,    0xFFFFFFF0UL};
    for (const unsigned long code : codes) {
        const std::string subject = "C:\\报告 目录\\r.html";
        try {
            throw_windows_error(code, subject);
        } catch (const IoError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find('%'), std::string::npos) << message;
            EXPECT_EQ(message.find("WinError"), std::string::npos) << message;
            EXPECT_NE(message.find("'" + subject + "'"), std::string::npos) << message;
            EXPECT_TRUE(message.ends_with("（Windows 错误 " + std::to_string(code) + "）")) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}
#endif

}  // namespace
}  // namespace tolvane::platform
