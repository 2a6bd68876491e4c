/*
 * Sets the console to UTF-8 before run can print, and exits with its status.
 */
#include <iostream>

#include "cli/run.hpp"
#include "common/platform/program_arguments.hpp"

int main(int argc, char** argv) {
    tolvane::platform::use_utf8_console();
    return tolvane::cli::run(tolvane::platform::program_arguments(argc, argv), std::cout, std::cerr);
}
