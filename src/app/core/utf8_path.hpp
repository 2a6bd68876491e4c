#pragma once
// Conversions between the program's UTF-8 path texts and std::filesystem paths.
#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane::app {

inline std::filesystem::path to_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tolvane::app
