#include "log_readers/log_files.hpp"

#include "common/file_io.hpp"
#include "log_readers/log_formats.hpp"

namespace tolvane {

FrameSourcePtr parse_log(const std::string& path, ProgressCallback progress_callback) {
    return log_format_of(path).read_frames(path, std::move(progress_callback));
}

std::optional<DateTime> parse_log_start_time(const std::string& path) {
    const LogFormat& format = log_format_of(path);
    // A stream (a FIFO) can be read only once, and that reading is for its frames:
    // opening it again here would wait for a writer that never comes.
    if (!file_size(path)) return std::nullopt;
    return format.read_start_time(path);
}

}  // namespace tolvane
