#pragma once
// The log formats the program knows, in one table: the suffix that chooses a format, the
// name users see, its readers and whether it can be written. Everything that needs the list
// of formats (the readers' entry points, decoding, conversion, the command lines, the window's
// file filters) looks it up here; what belongs to a higher layer (the decoder, the message
// source and writer of a conversion) is chosen there by the format's id.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/dates.hpp"
#include "common/progress.hpp"
#include "log_readers/can_frame.hpp"

namespace tolvane {

enum class LogFormatId { asc, blf, mf4 };

struct LogFormat {
    LogFormatId id;
    std::string_view suffix;  // lower case, with its dot: ".asc"
    std::string_view name;    // "ASC"
    std::string_view label;   // "Vector ASC", in file dialogs and the conversion
    FrameSourcePtr (*read_frames)(const std::string& path, ProgressCallback progress_callback);
    std::optional<DateTime> (*read_start_time)(const std::string& path);
    bool writable;  // the program writes it: a conversion target
};

// Every format, in the order users see them.
std::span<const LogFormat> log_formats();

const LogFormat& log_format(LogFormatId id);

// The format the path's last extension, in lower case, names; none for any other suffix.
const LogFormat* find_log_format(std::string_view path);

// The same, raising ValueError "unsupported_log" for a suffix no format has.
const LogFormat& log_format_of(std::string_view path);

// "*.asc *.blf": every format's pattern, for a file dialog's "all logs" entry.
std::string log_file_patterns();

// The formats' names (or suffixes) joined, for texts that list them: "ASC/BLF" with "/",
// "ASC 或 BLF" with "、" and " 或 "; every format, or only those the program writes.
enum class LogFormatField { name, suffix };
std::string join_log_formats(LogFormatField field, std::string_view separator, std::string_view last_separator,
                             bool writable_only = false);

// Whether `path` names a log the program reads (by its suffix; the file is not looked at).
inline bool is_log_path(std::string_view path) { return find_log_format(path) != nullptr; }

}  // namespace tolvane
