#pragma once
// File-name rules of the window's report path.
#include <string>

#include "common/file_io.hpp"

namespace tolvane::app {

using tolvane::last_extension;

// The path with an HTML extension: ".htm"/".html" (any case) stay as typed; any other
// last extension becomes ".html"; a name without one gets ".html" appended.
std::string normalize_report_path(const std::string& path);

}  // namespace tolvane::app
