#pragma once
// File-name rules of the window's report path.
#include <string>

namespace tolvane::app {

// The name's last extension ("run.TXT" -> ".TXT"): from its last dot, when that dot is
// neither the first nor the last character of the name; else "".
std::string last_extension(const std::string& path);

// The path with an HTML extension: ".htm"/".html" (any case) stay as typed; any other
// last extension becomes ".html"; a name without one gets ".html" appended.
std::string normalize_report_path(const std::string& path);

}  // namespace tolvane::app
