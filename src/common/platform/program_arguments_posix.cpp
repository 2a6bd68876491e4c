/*
 * Copies argv from index 1 on, bytes unchanged, and leaves the console alone; an argc of 0 or 1
 * gives an empty list.
 */
#include "common/platform/program_arguments.hpp"

namespace tolvane::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

void use_utf8_console() {}

}  // namespace tolvane::platform
