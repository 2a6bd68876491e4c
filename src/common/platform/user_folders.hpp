#pragma once
// The process environment and the current user's folders, as UTF-8 text.
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::platform {

// The value of an environment variable, empty values included; none when unset.
std::optional<std::string> environment_variable(std::string_view name);

// The user's home folder: HOME, then the account database (Linux); USERPROFILE, then
// the profile known folder (Windows). None when nothing names one.
std::optional<std::string> home_folder();

}  // namespace tolvane::platform
