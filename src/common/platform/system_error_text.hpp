#pragma once
// The operating system's own text for a failure, made whole for a message: its inserts filled
// with what the failure concerns, so that no "%1" reaches the user.
#include <string>
#include <string_view>

namespace tolvane::platform {

// Fills a system message's inserts (%1 to %99, with or without a !format!) with `subject`, and
// reads its escapes (%% is %, %n a line break, %0 ends the text); trailing white space goes.
std::string filled_system_message(std::string_view message, std::string_view subject);

#ifdef _WIN32
// The system's text for the Windows error `code`, in the user's language, filled with `subject`.
std::string windows_error_text(unsigned long code, std::string_view subject);

// Raises an IoError with the system's text for `code` that names `subject` (a path or program),
// followed by the code: "'C:\a.html'：拒绝访问。（Windows 错误 5）".
[[noreturn]] void throw_windows_error(unsigned long code, const std::string& subject);
#endif

}  // namespace tolvane::platform
