#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/run.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#ifdef _WIN32
namespace {

// The arguments as UTF-8, the encoding every path of the program is in; argv itself
// holds them in the ANSI code page, which loses characters outside it.
std::vector<std::string> utf8_arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size > 0 ? size - 1 : 0, '\0');
        if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Messages and help are UTF-8; without this the console shows them as mojibake.
    SetConsoleOutputCP(CP_UTF8);
    (void)argc;
    (void)argv;
    return tolvane::cli::run(utf8_arguments(), std::cout, std::cerr);
#else
    return tolvane::cli::run(argc, argv, std::cout, std::cerr);
#endif
}
