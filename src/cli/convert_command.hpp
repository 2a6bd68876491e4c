#pragma once
// tolvane-can-convert INPUT OUTPUT: one log converted between ASC and BLF, for batch use.
#include <ostream>
#include <string>
#include <vector>

#include "cli/argument_parser.hpp"

namespace tolvane::cli {

inline constexpr const char* kConvertProgramName = "tolvane-can-convert";

ArgumentParser build_convert_argument_parser();

// Exit status: 0 converted (the message count is printed), 1 handled failure ("错误："
// and the message on the error stream), 2 usage error.
int run_convert(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tolvane::cli
