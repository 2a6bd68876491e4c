/*
 * Both builds of run_program turn the program and its arguments into one command text, quoting
 * each part on its own so that blanks and quotes inside it survive. The Windows build opens the
 * two output files itself and hands their handles to CreateProcessW, while the other leaves the
 * folder change and the redirections to the shell behind std::system. Either call blocks until the
 * program ends. A result of -1 covers a run that yielded no exit status.
 */
#pragma once
// Starts a built program in a working folder with both of its streams written to files
// there, and waits for its exit status. The one test helper that knows how each system
// starts a process; paths and arguments are UTF-8.
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>

#include <cstdlib>
#endif

namespace tolvane::test {

#ifdef _WIN32

// The first call only measures, the second fills the buffer. The length is passed explicitly, so
// no terminator is counted, and empty text gives an empty result.
inline std::wstring wide_text(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// Quoted so that the program's CommandLineToArgvW gives back `argument` unchanged:
// backslashes count only before a quote, where they are doubled.
inline std::wstring command_line_argument(const std::wstring& argument) {
    // Traced on a\"b: the one backslash is held back until the quote, which then gets 2 * 1 + 1 =
    // 3 backslashes before it. A run followed by an ordinary character is written as it was.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

inline int run_program(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                       const std::string& out_file, const std::string& err_file) {
    std::wstring command = command_line_argument(wide_text(program));
    for (const auto& argument : arguments) command += L' ' + command_line_argument(wide_text(argument));
    // TRUE makes the file handles inheritable; without it the child could not write to them, even
    // though CreateProcessW is told to pass handles on.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto create = [&](const std::string& path) {
        return CreateFileW(wide_text(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE out = create(out_file);
    HANDLE err = create(err_file);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // Stays -1 when an output file cannot be opened or the process cannot be started.
    DWORD status = static_cast<DWORD>(-1);
    // The command goes in as a writable buffer because CreateProcessW may modify it.
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, wide_text(folder).c_str(), &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    return static_cast<int>(status);
}

#else

// Between single quotes the shell takes everything literally except a single quote, so that one
// closes the text, is escaped and opens it again: it's becomes 'it'\''s'.
inline std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

inline int run_program(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                       const std::string& out_file, const std::string& err_file) {
    // With && the program does not run when the folder cannot be entered.
    std::string command = "cd " + shell_quoted(folder) + " && " + shell_quoted(program);
    for (const auto& argument : arguments) command += ' ' + shell_quoted(argument);
    command += " >" + shell_quoted(out_file) + " 2>" + shell_quoted(err_file);
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code; a run without a normal exit gives -1.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

#endif

}  // namespace tolvane::test
