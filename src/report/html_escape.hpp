#pragma once
#include <string>
#include <string_view>

namespace tolvane {

// "&", "<", ">", the double and the single quote as "&amp;", "&lt;", "&gt;", "&quot;", "&#x27;".
std::string html_escape(std::string_view text);

// As html_escape, but the double quote as "&#34;": text for the chart's labels, which
// decode numeric references and only a few named ones ("&quot;" would show as it stands).
// The same text reads right in HTML too.
std::string chart_escape(std::string_view text);

}  // namespace tolvane
