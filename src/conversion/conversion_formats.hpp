#pragma once
// The two log formats a conversion goes between, and the message for any other.
#include <string_view>

namespace tolvane {

inline constexpr std::string_view ASC_EXTENSION = ".asc";
inline constexpr std::string_view BLF_EXTENSION = ".blf";
inline constexpr const char* UNSUPPORTED_CONVERSION_FORMAT = "转换日志只支持 .asc 和 .blf 格式";
inline constexpr std::string_view UNSUPPORTED_CONVERSION_FORMAT_KEY = "conversion_format";

}  // namespace tolvane
