/*
 * Streams an ASC log one frame per next() call, skipping lines that yield none. Progress compares
 * bytes read with the file size taken at construction.
 */
#include "log_readers/asc_reader.hpp"

#include <algorithm>

#include "common/file_io.hpp"

namespace tolvane {
namespace {

constexpr std::uint64_t kProgressLineInterval = 500;

}  // namespace

AscFrameSource::AscFrameSource(std::string path, ProgressCallback progress_callback)
    : path_(std::move(path)),
      progress_(std::move(progress_callback)),
      size_(std::max<std::uint64_t>(file_size(path_).value_or(1), 1)),
      lines_(path_) {}

void AscFrameSource::report_progress() {
    const std::uint64_t whole = lines_.processed_bytes() * 100 / size_;
    // Capped at 99 so that only the end of input reports 1.0; 250 of 1000 bytes gives 25, passed
    // on as 0.25.
    const int percent = static_cast<int>(std::min<std::uint64_t>(whole, 99));
    if (percent > last_percent_) {
        last_percent_ = percent;
        progress_(percent / 100.0);
    }
}

bool AscFrameSource::next(CanFrame& frame) {
    if (finished_) return false;
    try {
        std::string_view line;
        while (lines_.next(line)) {
            if (progress_ && lines_.line_number() % kProgressLineInterval == 0) report_progress();
            if (parse_asc_line(line, path_, lines_.line_number(), frame, classic_)) return true;
        }
        finished_ = true;
        if (progress_) progress_(1.0);
        return false;
    } catch (...) {
        // An error ends the stream for good: later calls return false instead of reading on.
        finished_ = true;
        throw;
    }
}

FrameSourcePtr parse_asc(const std::string& path, ProgressCallback progress_callback) {
    return std::make_unique<AscFrameSource>(path, std::move(progress_callback));
}

}  // namespace tolvane
