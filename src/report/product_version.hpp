#pragma once
#include <string>
#include <string_view>

namespace tolvane {

inline constexpr std::string_view kProductMark = "Tolvane CAN™";

// The product version from the VERSION file of the resource root, the window's
// (common/resources.hpp). "Unknown" when the file cannot be read or holds only white
// space; never fails.
std::string get_product_version();

// The trimmed UTF-8 text of one VERSION file, with the same fallback.
std::string read_product_version(const std::string& version_file);

// kProductMark, " · V" and the product version, unescaped.
std::string product_mark_text();

}  // namespace tolvane
