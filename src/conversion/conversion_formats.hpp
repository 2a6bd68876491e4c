#pragma once
// The two log formats a conversion goes between, and the message for any other.
#include <string_view>

namespace tolvane {

inline constexpr std::string_view kAscExtension = ".asc";
inline constexpr std::string_view kBlfExtension = ".blf";
inline constexpr const char* kUnsupportedConversionFormat = "转换日志只支持 .asc 和 .blf 格式";
inline constexpr std::string_view kUnsupportedConversionFormatKey = "conversion_format";

}  // namespace tolvane
