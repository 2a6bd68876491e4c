#pragma once
#include <string>
#include <string_view>

namespace tolvane {

// "&", "<", ">", the double and the single quote as "&amp;", "&lt;", "&gt;", "&quot;", "&#x27;".
std::string html_escape(std::string_view text);

}  // namespace tolvane
