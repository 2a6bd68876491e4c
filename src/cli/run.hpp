#pragma once
// The whole command-line program, with its streams passed in so it can run in-process.
#include <ostream>
#include <string>
#include <vector>

namespace tolvane::cli {

// Exit status: 0 report written or signals listed, 1 handled failure, 2 usage error.
// Failures other than the program's own error kinds propagate.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tolvane::cli
