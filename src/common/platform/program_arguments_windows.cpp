/*
 * Splits the process's wide command line into UTF-8 arguments and switches console output to
 * UTF-8.
 */
#include "common/platform/program_arguments.hpp"

#include <windows.h>
#include <shellapi.h>

#include "common/platform/wide_text.hpp"

namespace tolvane::platform {

std::vector<std::string> program_arguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(platform::utf8_from_wide(wide[i]));
    // One block holds the array and its strings, so it is freed once, after the conversion.
    LocalFree(wide);
    return arguments;
}

void use_utf8_console() { SetConsoleOutputCP(CP_UTF8); }

}  // namespace tolvane::platform
