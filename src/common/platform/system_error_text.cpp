/*
 * Turns a Windows error code into a message and an IoError. throw_windows_error gets its text from
 * windows_error_text, which fetches the raw system message and passes it through
 * filled_system_message. That last step is plain string work and is built on every platform, the
 * others on Windows only.
 */
#include "common/platform/system_error_text.hpp"

#ifdef _WIN32
#include <windows.h>

#include "common/errors.hpp"
#include "common/platform/system_cause_of.hpp"
#include "common/platform/wide_text.hpp"
#include "common/system_cause.hpp"
#endif

namespace tolvane::platform {

namespace {

// Unlike std::isdigit, this is defined for negative char values, such as the bytes of UTF-8 text,
// and ignores the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string filled_system_message(std::string_view message, std::string_view subject) {
    std::string text;
    for (std::size_t at = 0; at < message.size(); ++at) {
        const char c = message[at];
        // A lone % at the very end has nothing to introduce and stays as text.
        if (c != '%' || at + 1 == message.size()) {
            text += c;
            continue;
        }
        const char next = message[at + 1];
        if (next == '0') break;
        if (next == 'n') {
            text += '\n';
            ++at;
        } else if (is_digit(next)) {
            // At most two digits are read: in "%123" the insert is 12 and the 3 remains text.
            std::size_t end = at + 1;
            while (end < message.size() && end < at + 3 && is_digit(message[end])) ++end;
            // For "%1!s!" at position 0, end is 2 and close is 4, so end becomes 5. Without a
            // closing mark the rest of the message is taken as the format.
            if (end < message.size() && message[end] == '!') {  // %1!s!: the insert's printf format
                const std::size_t close = message.find('!', end + 1);
                end = close == std::string_view::npos ? message.size() : close + 1;
            }
            // Whatever its number, an insert gets the same subject.
            text += subject;
            // The loop's own increment then lands on end.
            at = end - 1;
        } else {
            text += next;  // %% and the other escaped characters stand for themselves
            ++at;
        }
    }
    // System messages usually end in a line break, which would split the sentence they are placed
    // in.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    return text;
}

#ifdef _WIN32

std::string windows_error_text(unsigned long code, std::string_view subject) {
    // Without inserts: the system would read its arguments from memory that this call never gave.
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the function stores the address of its own buffer in text, hence the
    // cast; LocalFree has to release it.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length && text ? utf8_from_wide(std::wstring_view(text, length)) : std::string();
    // On failure text is still null, which LocalFree accepts, and the empty message leads to the
    // general wording below.
    LocalFree(text);
    message = filled_system_message(message, subject);
    return message.empty() ? "未知的系统错误" : message;
}

void throw_windows_error(unsigned long code, const std::string& subject) {
    const std::string system_text = windows_error_text(code, "'" + subject + "'");
    std::string message = system_text;
    // A message whose insert was filled already names the subject; otherwise it is put in front.
    // An empty subject is found in any text and adds nothing.
    if (message.find(subject) == std::string::npos) message = "'" + subject + "'：" + message;
    throw IoError(message + "（Windows 错误 " + std::to_string(code) + "）",
                  system_failure_meaning(cause_of_windows_error(code), subject,
                                         "Windows " + std::to_string(code) + ": " + system_text));
}

#endif

}  // namespace tolvane::platform
