#pragma once
// Status texts for refused drops, in the four window languages.
#include <string>
#include <string_view>

namespace tolvane::app {

// Several files dropped at once.
std::string drop_refused_many(std::string_view language);
// One file that is neither a definition file nor a log; `name` is its file name.
std::string drop_refused_kind(std::string_view language, const std::string& name);

}  // namespace tolvane::app
