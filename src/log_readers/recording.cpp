/*
 * Places several logs on one time line and merges their frames by time stamp. Planning gives each
 * part an offset in seconds from the earliest start. Reading then keeps one frame ahead from each
 * part's source, already shifted by that offset, and hands out the earliest of them. A lone part
 * is read directly, without the merge.
 */
#include "log_readers/recording.hpp"

#include <algorithm>
#include <cmath>

#include "common/platform/local_time.hpp"
#include "log_readers/log_files.hpp"
#include "log_readers/log_formats.hpp"

namespace tolvane {
namespace {

class RecordingFrames final : public FrameSource {
public:
    // Each part's progress callback holds `this` and its index, so the object must stay where it
    // was built. The fractions are sized before the first log is opened, so that a part not yet
    // heard from counts as 0 in the mean.
    RecordingFrames(const Recording& recording, ProgressCallback callback) : callback_(std::move(callback)) {
        fractions_.assign(recording.parts.size(), 0.0);
        for (std::size_t i = 0; i < recording.parts.size(); ++i) {
            const RecordingPart& part = recording.parts[i];
            ProgressCallback part_progress;
            if (callback_) part_progress = [this, i](double fraction) { part_reported(i, fraction); };
            Part& p = parts_.emplace_back();
            p.offset = part.offset;
            p.frames = parse_log(part.path, std::move(part_progress));
        }
        for (Part& p : parts_) p.ahead = read_ahead(p);
    }

    bool next(CanFrame& frame) override {
        Part* earliest = nullptr;
        // The strict comparison gives equal time stamps to the part listed first. Frames waiting
        // at 61.0 and 60.5 send out the second part's, and only that part is read again.
        for (Part& p : parts_)
            if (p.ahead && (!earliest || p.frame.timestamp < earliest->frame.timestamp)) earliest = &p;
        if (!earliest) {
            // The full share is reported once, even if the caller asks again after the end.
            if (callback_ && !done_) callback_(1.0);
            done_ = true;
            return false;
        }
        std::swap(frame, earliest->frame);
        earliest->ahead = read_ahead(*earliest);
        return true;
    }

    ReadNotes notes() const override {
        ReadNotes notes;
        for (const Part& p : parts_) notes += p.frames->notes();
        return notes;
    }

private:
    struct Part {
        FrameSourcePtr frames;
        CanFrame frame;
        double offset = 0.0;
        bool ahead = false;
    };

    static bool read_ahead(Part& p) {
        if (!p.frames->next(p.frame)) return false;
        p.frame.timestamp += p.offset;
        return true;
    }

    // The parts are read side by side: their mean share, never above 0.99 before the end.
    void part_reported(std::size_t index, double fraction) {
        fractions_[index] = fraction;
        double sum = 0.0;
        for (double f : fractions_) sum += f;
        // Two parts at 0.5 and 0.25 make 37.5, cut to 37 and reported as 0.37. Only a higher whole
        // percent is passed on; as `last_` starts at -1, a first 0 is too.
        const int percent = std::min(99, static_cast<int>(sum * 100 / static_cast<double>(fractions_.size())));
        if (percent > last_) {
            last_ = percent;
            callback_(percent / 100.0);
        }
    }

    ProgressCallback callback_;
    std::vector<Part> parts_;
    std::vector<double> fractions_;
    int last_ = -1;
    bool done_ = false;
};

}  // namespace

Recording plan_recording(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) log_format_of(path);
    Recording recording;
    bool every_start = true;
    for (const std::string& path : paths) {
        RecordingPart part{path, parse_log_start_time(path), 0.0};
        every_start = every_start && part.start.has_value();
        recording.parts.push_back(std::move(part));
    }
    if (!every_start || recording.parts.empty()) {
        // Without every start the parts cannot be placed on one time line: as given, from zero.
        if (recording.parts.size() == 1) recording.start = recording.parts.front().start;
        for (RecordingPart& part : recording.parts) part.offset = 0.0;
        return recording;
    }
    // Stable, so parts with the same start keep the order given, which the merge then uses for
    // equal time stamps.
    std::stable_sort(recording.parts.begin(), recording.parts.end(),
                     [](const RecordingPart& a, const RecordingPart& b) { return *a.start < *b.start; });
    recording.start = recording.parts.front().start;
    // Local readings, as every reader gives them: their distance as instants in the local zone.
    const double first = platform::epoch_from_local(*recording.start);
    // Starts of 10:00:00 and 10:05:00 on one day give offsets 0 and 300, unless the local clock
    // changes in between.
    for (RecordingPart& part : recording.parts) part.offset = platform::epoch_from_local(*part.start) - first;
    return recording;
}

FrameSourcePtr parse_recording(const Recording& recording, ProgressCallback progress_callback) {
    // Nothing is lost by skipping the merge: a lone part has offset 0 in either branch of the
    // planning.
    if (recording.parts.size() == 1) return parse_log(recording.parts.front().path, std::move(progress_callback));
    return std::make_unique<RecordingFrames>(recording, std::move(progress_callback));
}

}  // namespace tolvane
