/*
 * Gives both platforms one form of argument list: UTF-8 text without the program name. On Windows
 * the list is read from the wide command line and argv is ignored, because argv arrives in the
 * ANSI code page.
 */
#include "cli/program_arguments.hpp"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "common/platform/wide_text.hpp"
#endif

namespace tolvane::cli {

#ifdef _WIN32

std::vector<std::string> program_arguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    // Starts at 1 because entry 0 is the program name.
    for (int i = 1; i < count; ++i) arguments.push_back(platform::utf8_from_wide(wide[i]));
    // The array and its strings are one block, so one call releases both.
    LocalFree(wide);
    return arguments;
}

void use_utf8_console() { SetConsoleOutputCP(CP_UTF8); }

#else

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

void use_utf8_console() {}

#endif

}  // namespace tolvane::cli
