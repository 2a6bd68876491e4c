#pragma once
// The program's read-only files (VERSION, assets/tolvane_can.ico) below one resource root.
// An installed build keeps them beside the executable (the Windows installer's layout) or in
// ../share/tolvane-can relative to it (a Unix install); a build run from its tree finds them
// at the top of the source tree. The window and the report look here alike.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// Where a program in `program_folder` ("" when unknown) looks, in order.
std::vector<std::string> resource_root_candidates(const std::string& program_folder);

// The first of `candidates` that holds a VERSION file; the last candidate when none does.
std::string find_resource_root(const std::vector<std::string>& candidates);

// The run's resource root, found on first use.
const std::string& resource_root();

// `relative` below the resource root.
std::string resource_path(std::string_view relative);

// The text of a VERSION file without surrounding blanks; none when the file is missing,
// unreadable, not UTF-8 or blank. Never fails.
std::optional<std::string> read_version_file(const std::string& path);

}  // namespace tolvane
