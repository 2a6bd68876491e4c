#include "log_readers/log_files.hpp"

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "log_readers/asc_reader.hpp"
#include "log_readers/blf_frames.hpp"

namespace tolvane {
namespace {

constexpr const char* kUnsupportedLog = "日志文件只支持 .asc 或 .blf";

}  // namespace

FrameSourcePtr parse_log(const std::string& path, ProgressCallback progress_callback) {
    const std::string extension = lower_extension(path);
    if (extension == ".asc") return parse_asc(path, std::move(progress_callback));
    if (extension == ".blf") return parse_blf(path, std::move(progress_callback));
    throw ValueError(kUnsupportedLog, {"unsupported_log"});
}

std::optional<DateTime> parse_log_start_time(const std::string& path) {
    const std::string extension = lower_extension(path);
    if (extension != ".asc" && extension != ".blf") throw ValueError(kUnsupportedLog, {"unsupported_log"});
    // A stream (a FIFO) can be read only once, and that reading is for its frames:
    // opening it again here would wait for a writer that never comes.
    if (!file_size(path)) return std::nullopt;
    if (extension == ".asc") return parse_asc_start_time(path);
    return parse_blf_start_time(path);
}

}  // namespace tolvane
