#pragma once
// The window keeps paths as UTF-8 texts; these are the file system questions it asks of them.
#include <string>
#include <vector>

#include "common/file_io.hpp"

namespace tolvane::app {

using tolvane::is_regular_file;

// True only for an existing folder (a file or a missing path is not one); never throws.
bool is_directory(const std::string& path);
// True for anything at `path`, a dangling link included; never throws.
bool path_exists(const std::string& path);

// The folder part ("" when the path has none) and the file name without its last extension.
std::string parent_folder(const std::string& path);
std::string name_without_extension(const std::string& path);

// The paths in order of their texts, each file once (a file named twice, or through a link,
// counts once) and none empty: the parts of a recording, as the window keeps them.
std::vector<std::string> distinct_files(std::vector<std::string> paths);

}  // namespace tolvane::app
