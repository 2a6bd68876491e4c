#pragma once
// The conversion's part of the log formats table: every format converts from, the formats the
// program writes convert to, and the message for any other.
#include <string_view>
#include <vector>

#include "log_readers/log_formats.hpp"

namespace tolvane {

inline constexpr const char* kUnsupportedConversionFormat =
    "转换日志只支持 .asc、.blf 或 .mf4 源文件，输出只支持 .asc 或 .blf";
inline constexpr std::string_view kUnsupportedConversionFormatKey = "conversion_format";

// The format of a conversion's source (any format) or output (a writable one) named by the
// path's last extension; none for any other.
const LogFormat* find_conversion_source_format(std::string_view path);
const LogFormat* find_conversion_output_format(std::string_view path);

// What a log of `source` converts to: the writable formats other than itself, in table order.
std::vector<const LogFormat*> conversion_targets(const LogFormat& source);

}  // namespace tolvane
