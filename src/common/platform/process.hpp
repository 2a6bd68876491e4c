#pragma once
// Starting another program directly, without a shell, and without waiting for it.
#include <string>
#include <vector>

namespace tolvane::platform {

// Starts `program` (an absolute UTF-8 path) with exactly `arguments` after its own name,
// in `working_folder`. Returns once the program is running; raises IoError when it
// cannot be started.
void start_process(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& working_folder);

}  // namespace tolvane::platform
