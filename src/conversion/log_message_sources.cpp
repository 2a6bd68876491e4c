/*
 * Turns logs of the three source formats into one pull stream of records, and several logs into
 * one stream merged by time. The path's format picks the source class, and each call to next fills
 * the caller's record or returns false at the end. The merged source is built on the same opener,
 * so it compares times without knowing the formats. That works only because its parts deliver
 * times on one common scale.
 */
#include <cstring>
#include <optional>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/local_time.hpp"
#include "conversion/conversion_formats.hpp"
#include "conversion/convert_log.hpp"
#include "log_readers/asc_reader.hpp"
#include "log_readers/blf_progress.hpp"
#include "log_readers/blf_reader.hpp"
#include "log_readers/mf4_reader.hpp"

namespace tolvane {
namespace {

class AscMessageSource final : public LogMessageSource {
public:
    AscMessageSource(std::string path, ProgressCallback progress)
        : path_(std::move(path)), progress_(std::move(progress)) {}

    bool next(LogMessage& message) override {
        // The recording start is looked up once, before the frames are opened, and kept for the
        // whole log. With a start at epoch second 1000, a frame at 2.5 is delivered as 1002.5.
        if (!frames_) {
            const std::optional<DateTime> start = parse_asc_start_time(path_);
            base_time_ = start ? platform::epoch_from_local(*start) : 0.0;
            frames_ = parse_asc(path_, progress_);
        }
        if (!frames_->next(frame_)) return false;
        message.timestamp = base_time_ + frame_.timestamp;
        message.arbitration_id = frame_.can_id;
        message.is_extended = frame_.is_extended;
        message.is_fd = frame_.is_fd;
        message.is_rx = frame_.is_rx;
        message.bitrate_switch = frame_.bitrate_switch;
        message.error_state_indicator = frame_.error_state_indicator;
        message.channel = frame_.channel;
        // The caller may pass the same record again and again, so both flags are cleared here
        // rather than left at whatever the record held before.
        message.is_error_frame = false;
        message.is_remote_frame = false;
        message.set_data(frame_.data);
        return true;
    }

private:
    std::string path_;
    ProgressCallback progress_;
    FrameSourcePtr frames_;  // opened on the first request
    CanFrame frame_;         // reused, so its payload storage is too
    double base_time_ = 0.0;
};

class BlfMessageSource final : public LogMessageSource {
public:
    BlfMessageSource(const std::string& path, ProgressCallback progress)
        : reader_(path), progress_(path, std::move(progress)) {}
    bool next(LogMessage& message) override {
        if (!reader_.next(message)) {
            // Completion is reported only when the reader ends normally; an exception from it
            // skips this call.
            progress_.done();
            return false;
        }
        progress_.record(reader_);
        return true;
    }

private:
    BlfReader reader_;
    BlfProgress progress_;
};

// Every frame the MF4 reader delivers, error and remote frames included, timed absolutely:
// the header's start as local time plus the frame's own time.
class Mf4MessageSource final : public LogMessageSource {
public:
    explicit Mf4MessageSource(std::string path) : reader_(std::move(path)) {}
    bool next(LogMessage& message) override { return reader_.next(message); }

private:
    Mf4Reader reader_;
};

class MergedMessageSource final : public LogMessageSource {
public:
    explicit MergedMessageSource(const std::vector<std::string>& paths) {
        // All parts are opened before a first record is read from each, so a part that cannot be
        // read may already throw from this constructor.
        for (const std::string& path : paths) parts_.push_back({open_log_messages(path)});
        for (Part& part : parts_) part.ahead = part.source->next(part.message);
    }

    bool next(LogMessage& message) override {
        Part* earliest = nullptr;
        // The strict comparison lets the part listed first win a tie: with waiting times 5.0, 3.0
        // and 3.0 the second part is taken. Only waiting records are compared, so a part that is
        // itself out of order stays so.
        for (Part& part : parts_)
            if (part.ahead && (!earliest || part.message.timestamp < earliest->message.timestamp)) earliest = &part;
        if (!earliest) return false;
        message = earliest->message;
        // Only the part just used moves on, after its record was copied out, because this call
        // overwrites it.
        earliest->ahead = earliest->source->next(earliest->message);
        return true;
    }

private:
    struct Part {
        LogMessageSourcePtr source;
        LogMessage message;
        // True while the record beside it still waits to be delivered; once false, the part is
        // passed over.
        bool ahead = false;
    };
    std::vector<Part> parts_;
};

}  // namespace

LogMessageSourcePtr open_merged_messages(const std::vector<std::string>& paths) {
    return std::make_unique<MergedMessageSource>(paths);
}

LogMessageSourcePtr open_asc_messages(const std::string& path, const ProgressCallback& progress) {
    return std::make_unique<AscMessageSource>(path, progress);
}

LogMessageSourcePtr open_log_messages(const std::string& path, const ProgressCallback& progress) {
    const LogFormat* format = find_conversion_source_format(path);
    if (!format) throw ValueError(kUnsupportedConversionFormat, {kUnsupportedConversionFormatKey});
    switch (format->id) {
        case LogFormatId::asc: return open_asc_messages(path, progress);
        case LogFormatId::blf: return std::make_unique<BlfMessageSource>(path, progress);
        case LogFormatId::mf4: return std::make_unique<Mf4MessageSource>(path);
    }
    throw ValueError(kUnsupportedConversionFormat, {kUnsupportedConversionFormatKey});
}

}  // namespace tolvane
