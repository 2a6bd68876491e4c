/*
 * Starts a program on Windows by joining its arguments into the single command line that
 * CreateProcessW takes, each quoted so that it is split back unchanged. Text goes from UTF-8 to
 * UTF-16 on the way, and a failed start ends in throw_windows_error.
 */
#include <windows.h>

#include "common/errors.hpp"
#include "common/platform/process.hpp"
#include "common/platform/system_error_text.hpp"
#include "common/platform/wide_text.hpp"

namespace tolvane::platform {
namespace {

// One argument quoted as the C runtime's command-line parser reads it back.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: one backslash and a quote go out as 1 * 2 +
        // 1 = 3 backslashes and the quote, while a\b keeps its single one.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // A trailing run is doubled, or its last backslash would escape the closing quote.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

void start_process(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& working_folder) {
    const std::wstring application = wide_from_utf8(program);
    const std::wstring folder = wide_from_utf8(working_folder);
    std::wstring command_line;
    append_quoted(command_line, application);
    for (const auto& argument : arguments) {
        command_line += L' ';
        append_quoted(command_line, wide_from_utf8(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program is named exactly; nothing is searched for and no shell reads the line.
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        throw_windows_error(GetLastError(), program);
    // Closing both handles leaves the program running; keeping them would leak them.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace tolvane::platform
