// MF4 logs decoded in one pass from the reader's records, building no frame records: only
// the frames of selected messages on the chosen channel in the time window are decoded.
#include "decoding/decode_mf4.hpp"

#include <algorithm>

#include "common/worker_threads.hpp"
#include "decoding/decode_mf4_parts.hpp"
#include "log_readers/mf4_reader.hpp"

namespace tolvane {
namespace {

SampleSeries decode_frame_by_frame(const std::string& path, DecodeContext& context, const DecodeOptions& options,
                                   unsigned inflate_workers) {
    Mf4Reader reader(path, inflate_workers);
    const std::uint64_t size = std::max<std::uint64_t>(reader.size(), 1);
    std::uint64_t count = 0;
    int last = -1;
    LogMessage message;
    while (reader.next(message)) {
        // Progress as the frame readers give it: every 500 records, before any filter.
        if (options.progress_callback && ++count % 500 == 0) {
            const auto percent = static_cast<int>(std::min<std::uint64_t>(reader.position() * 100 / size, 99));
            if (percent > last) options.progress_callback((last = percent) / 100.0);
        }
        detail::decode_mf4_frame(context, options, message, reader.time(), context.samples);
    }
    if (options.notes) *options.notes += ReadNotes{reader.cut_last_record(), reader.skipped_groups()};
    if (options.progress_callback) options.progress_callback(1.0);
    return std::move(context.samples);
}

SampleSeries decode(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options,
                    unsigned threads, std::uint64_t part_bytes) {
    DecodeContext context = detail::build_decode_context(selected, options);
    // When the parts give no result, the frame-by-frame read after them goes on from the
    // progress they reached.
    DecodeOptions onward = options;
    double reported = -1.0;
    if (options.progress_callback)
        onward.progress_callback = [&reported, &options](double fraction) {
            if (fraction <= reported) return;
            reported = fraction;
            options.progress_callback(fraction);
        };
    // On one thread the parts are read in turn, which spares merging the data groups frame by frame.
    if (std::optional<SampleSeries> samples =
            detail::decode_mf4_parts(path, context, onward, threads > 1 ? threads : 0, part_bytes))
        return std::move(*samples);
    return decode_frame_by_frame(path, context, onward, threads > 1 ? threads - 1 : 0);
}

}  // namespace

SampleSeries decode_mf4(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options) {
    return decode(path, selected, options, worker_threads(), 0);
}

SampleSeries decode_mf4(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options,
                        unsigned threads) {
    return decode(path, selected, options, threads, 0);
}

SampleSeries decode_mf4_in_parts(const std::string& path, const SignalDefinitions& selected,
                                 const DecodeOptions& options, unsigned threads, std::uint64_t part_bytes) {
    return decode(path, selected, options, threads, std::max<std::uint64_t>(part_bytes, 1));
}

}  // namespace tolvane
