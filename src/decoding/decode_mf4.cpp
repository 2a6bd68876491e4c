// MF4 logs decoded in one pass from the reader's records, building no frame records: only
// the frames of selected messages on the chosen channel in the time window are decoded.
#include "decoding/decode_mf4.hpp"

#include <algorithm>

#include "log_readers/mf4_reader.hpp"

namespace tolvane {
namespace {

SampleSeries decode(Mf4Reader& reader, const SignalDefinitions& selected, const DecodeOptions& options) {
    DecodeContext context = detail::build_decode_context(selected, options);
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
        if (message.is_error_frame || message.is_remote_frame) continue;
        const double time = reader.time();
        if (!passes_filters(time, message.channel.value_or(0), options)) continue;
        const std::int64_t channel = message.channel.value_or(0);
        const MessageSignals* signals = context.find(channel, message.arbitration_id, message.is_extended);
        if (!signals) continue;
        detail::append_decoded_samples(context, FrameOrigin{time, channel, message.arbitration_id, message.is_extended},
                                       message.data(), *signals, context.samples);
    }
    if (options.notes) *options.notes += ReadNotes{reader.cut_last_record(), reader.skipped_groups()};
    if (options.progress_callback) options.progress_callback(1.0);
    return std::move(context.samples);
}

}  // namespace

SampleSeries decode_mf4(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options) {
    Mf4Reader reader(path);
    return decode(reader, selected, options);
}

SampleSeries decode_mf4(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options,
                        unsigned inflate_workers) {
    Mf4Reader reader(path, inflate_workers);
    return decode(reader, selected, options);
}

}  // namespace tolvane
