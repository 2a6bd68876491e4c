/*
 * Adapts Mf4Reader to the FrameSource interface: next pulls messages until one is a data frame,
 * copies it into the caller's frame and reports progress on the way. The start time is read
 * separately, without building a frame source.
 */
#include "log_readers/mf4_frames.hpp"

#include <algorithm>

#include "log_readers/mf4_reader.hpp"

namespace tolvane {
namespace {

class Mf4FrameSource final : public FrameSource {
public:
    Mf4FrameSource(const std::string& path, ProgressCallback callback)
        : reader_(path), callback_(std::move(callback)), size_(std::max<std::uint64_t>(reader_.size(), 1)) {}

    bool next(CanFrame& frame) override {
        while (reader_.next(message_)) {
            // Counted before the filter below, so progress also moves through long runs of error
            // or remote frames.
            if (callback_ && ++count_ % 500 == 0) report();
            if (message_.is_error_frame || message_.is_remote_frame) continue;
            frame.timestamp = reader_.time();
            frame.can_id = message_.arbitration_id;
            frame.is_extended = message_.is_extended;
            frame.channel = message_.channel;
            frame.is_fd = message_.is_fd;
            frame.is_rx = message_.is_rx;
            frame.bitrate_switch = message_.bitrate_switch;
            frame.error_state_indicator = message_.error_state_indicator;
            frame.data.assign(message_.data().begin(), message_.data().end());
            return true;
        }
        // done_ keeps the final 1.0 to a single report when next is called again after the end.
        if (callback_ && !done_) callback_(1.0);
        done_ = true;
        return false;
    }

    ReadNotes notes() const override { return {reader_.cut_last_record(), reader_.skipped_groups()}; }

private:
    void report() {
        // Held at 99 so that only the end of the log reports 1.0; position 2500 of 10000 gives 25,
        // reported as 0.25 if it exceeds the last one.
        const auto percent = static_cast<int>(std::min<std::uint64_t>(reader_.position() * 100 / size_, 99));
        if (percent > last_) {
            last_ = percent;
            callback_(percent / 100.0);
        }
    }

    Mf4Reader reader_;
    ProgressCallback callback_;
    std::uint64_t size_;
    LogMessage message_;
    std::uint64_t count_ = 0;
    int last_ = -1;
    bool done_ = false;
};

}  // namespace

FrameSourcePtr parse_mf4(const std::string& path, ProgressCallback progress_callback) {
    return std::make_unique<Mf4FrameSource>(path, std::move(progress_callback));
}

std::optional<DateTime> parse_mf4_start_time(const std::string& path) { return read_mf4_start_time(path); }

}  // namespace tolvane
