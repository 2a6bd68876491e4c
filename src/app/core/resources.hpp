#pragma once
// The window's read-only files below the program's resource root (common/resources.hpp).
#include <string>
#include <string_view>
#include <vector>

#include "common/resources.hpp"

namespace tolvane::app {

inline constexpr std::string_view kUnknownVersion = "未知版本";

using tolvane::find_resource_root;
using tolvane::resource_root;

// `relative` below the resource root; `file_name` in its assets folder.
std::string get_resource_path(std::string_view relative);
std::string get_asset_path(std::string_view file_name);

// The trimmed text of a VERSION file; kUnknownVersion when it is missing, unreadable,
// not UTF-8 or blank. Never fails.
std::string read_app_version(const std::string& version_file);
std::string get_app_version();  // of the resource root

// The version read by initialize_app_data (app_data.hpp).
extern const std::string& app_version;

}  // namespace tolvane::app
