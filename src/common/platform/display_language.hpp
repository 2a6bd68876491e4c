#pragma once
// The language the user's system speaks to them, as a locale name ("ja-JP", "en_US.UTF-8").
#include <optional>
#include <string>

namespace tolvane::platform {

// Windows: the user's display language. Elsewhere: the locale of messages (LC_ALL, then
// LC_MESSAGES, then LANG). None when nothing names one.
std::optional<std::string> display_language();

}  // namespace tolvane::platform
