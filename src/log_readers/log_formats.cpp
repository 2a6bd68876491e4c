/*
 * Keeps the table of known log formats and answers lookups in it by id or by file suffix. The
 * lookups return references or pointers into the constant table, which stay valid for the whole
 * run. The text helpers walk the same table, so a new row reaches them, and the lookups, without
 * further changes.
 */
#include "log_readers/log_formats.hpp"

#include <array>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "log_readers/asc_reader.hpp"
#include "log_readers/blf_frames.hpp"
#include "log_readers/mf4_frames.hpp"

namespace tolvane {
namespace {

constexpr const char* kUnsupportedLog = "日志文件只支持 .asc、.blf 或 .mf4";

// Row order is the order of the joined texts and file patterns. Suffixes must be lower case with
// their dot, since they are compared with a lowered extension.
constexpr std::array kLogFormats{
    LogFormat{LogFormatId::asc, ".asc", "ASC", "Vector ASC", parse_asc, parse_asc_start_time, true},
    LogFormat{LogFormatId::blf, ".blf", "BLF", "Vector BLF", parse_blf, parse_blf_start_time, true},
    LogFormat{LogFormatId::mf4, ".mf4", "MF4", "ASAM MDF 4", parse_mf4, parse_mf4_start_time, false},
};

}  // namespace

std::span<const LogFormat> log_formats() { return kLogFormats; }

const LogFormat& log_format(LogFormatId id) {
    for (const LogFormat& format : kLogFormats)
        if (format.id == id) return format;
    // Reached for an id that has no row in the table.
    throw ValueError(kUnsupportedLog, {"unsupported_log"});
}

const LogFormat* find_log_format(std::string_view path) {
    const std::string extension = lower_extension(path);
    for (const LogFormat& format : kLogFormats)
        if (format.suffix == extension) return &format;
    return nullptr;
}

const LogFormat& log_format_of(std::string_view path) {
    if (const LogFormat* format = find_log_format(path)) return *format;
    throw ValueError(kUnsupportedLog, {"unsupported_log"});
}

std::string log_file_patterns() {
    std::string patterns;
    // With the present rows this gives "*.asc *.blf *.mf4".
    for (const LogFormat& format : kLogFormats) {
        if (!patterns.empty()) patterns += ' ';
        patterns += "*";
        patterns += format.suffix;
    }
    return patterns;
}

std::string join_log_formats(LogFormatField field, std::string_view separator, std::string_view last_separator,
                             bool writable_only) {
    std::vector<std::string_view> items;
    // The items are gathered first because the last separator depends on how many pass the filter.
    for (const LogFormat& format : kLogFormats)
        if (format.writable || !writable_only)
            items.push_back(field == LogFormatField::name ? format.name : format.suffix);
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // With "、" and " 或 ", three names give "ASC、BLF 或 MF4". Two give "ASC 或 BLF", as the
        // second is already the last; one has no separator.
        if (i > 0) text += i + 1 == items.size() ? last_separator : separator;
        text += items[i];
    }
    return text;
}

}  // namespace tolvane
