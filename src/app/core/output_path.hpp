#pragma once
// The save question of the jobs' outputs: the path the job will write, after its
// extension is set, asked again while the user declines to replace an existing file or
// names a folder (refused with a warning in `language`).
#include <functional>
#include <optional>
#include <string>

#include "app/core/main_window_view.hpp"
#include "i18n/language.hpp"

namespace tolvane::app {

// None when the dialog is cancelled or answered with an empty name.
std::optional<std::string> ask_output_path(MainWindowView& view, Language language, SaveRequest request,
                                           const std::function<std::string(const std::string&)>& normalize);

}  // namespace tolvane::app
