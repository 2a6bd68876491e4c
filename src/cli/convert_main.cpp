/*
 * Switches the console to UTF-8, then returns the status of run_convert to the system.
 */
#include <iostream>

#include "cli/convert_command.hpp"
#include "cli/program_arguments.hpp"

int main(int argc, char** argv) {
    tolvane::cli::use_utf8_console();
    return tolvane::cli::run_convert(tolvane::cli::program_arguments(argc, argv), std::cout, std::cerr);
}
