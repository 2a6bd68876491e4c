#pragma once
// The program's read-only files (VERSION, assets/tolvane_can.ico) below one resource
// root. An installed build keeps them beside the executable (the Windows installer's
// layout) or in ../share/tolvane-can relative to it (a Unix install); a build run from
// its tree finds them at the top of the source tree.
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::app {

inline constexpr std::string_view UNKNOWN_VERSION = "未知版本";

// The first of `candidates` that holds a VERSION file; the last candidate when none does.
std::string find_resource_root(const std::vector<std::string>& candidates);

// The run's resource root, found on first use.
const std::string& resource_root();

// `relative` below the resource root; `file_name` in its assets folder.
std::string get_resource_path(std::string_view relative);
std::string get_asset_path(std::string_view file_name);

// The trimmed text of a VERSION file; UNKNOWN_VERSION when it is missing, unreadable,
// not UTF-8 or blank. Never fails.
std::string read_app_version(const std::string& version_file);
std::string get_app_version();  // of the resource root

// The version read by initialize_app_data (app_data.hpp).
extern const std::string& APP_VERSION;

}  // namespace tolvane::app
