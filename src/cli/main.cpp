#include <iostream>

#include "cli/run.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Messages and help are UTF-8; without this the console shows them as mojibake.
    SetConsoleOutputCP(CP_UTF8);
#endif
    return tolvane::cli::run(argc, argv, std::cout, std::cerr);
}
