#pragma once
// The window's own texts beyond the application catalogue, in the four window languages.
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::app {

// Several files dropped at once.
std::string drop_refused_many(std::string_view language);
// One file that is neither a definition file nor a log; `name` is its file name.
std::string drop_refused_kind(std::string_view language, const std::string& name);

// The title of the error box of a window action that failed, and the text shown for a
// failure that carries no message of its own.
std::string action_failed_title(std::string_view language);
std::string unknown_failure_text(std::string_view language);

// The status line's note on chosen signals without a sample on `channel` (CAN 1 to 8):
// their keys, the first `names_shown` by name and the rest counted.
inline constexpr std::size_t kLeftOutNamesShown = 5;
std::string left_out_text(std::string_view language, int channel, const std::vector<std::string>& keys,
                          std::size_t names_shown = kLeftOutNamesShown);

}  // namespace tolvane::app
