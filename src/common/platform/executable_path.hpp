#pragma once
// Where the running program lies.
#include <string>

namespace tolvane::platform {

// The folder of the running executable (UTF-8); empty when the system does not say.
std::string executable_directory();

}  // namespace tolvane::platform
