#pragma once
// The window's names for the program's UTF-8 path conversions (common/file_io.hpp).
#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_io.hpp"

namespace tolvane::app {

inline std::filesystem::path to_path(std::string_view utf8) { return native_path(utf8); }
inline std::string to_utf8(const std::filesystem::path& path) { return utf8_path_text(path); }

}  // namespace tolvane::app
