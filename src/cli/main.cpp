#include <iostream>

#include "common/platform/program_arguments.hpp"
#include "cli/run.hpp"

int main(int argc, char** argv) {
    tolvane::platform::use_utf8_console();
    return tolvane::cli::run(tolvane::platform::program_arguments(argc, argv), std::cout, std::cerr);
}
