#include <iostream>

#include "cli/program_arguments.hpp"
#include "cli/run.hpp"

int main(int argc, char** argv) {
    tolvane::cli::use_utf8_console();
    return tolvane::cli::run(tolvane::cli::program_arguments(argc, argv), std::cout, std::cerr);
}
