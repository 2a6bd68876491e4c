#include "decoding/decode_blf.hpp"

#include "log_readers/blf_progress.hpp"
#include "log_readers/blf_reader.hpp"

namespace tolvane {

SampleSeries decode_blf(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options) {
    DecodeContext context = detail::build_decode_context(selected, options.definitions);
    BlfProgress progress(path, options.progress_callback);
    BlfReader reader(path);
    LogMessage message;
    bool started = false;
    double first_time = 0.0;
    while (reader.next(message)) {
        progress.record(reader);
        if (message.is_error_frame || message.is_remote_frame) continue;
        if (!started) {
            started = true;
            first_time = message.timestamp;
        }
        const double time = message.timestamp - first_time;
        if (!passes_filters(time, message.channel.value_or(0), options)) continue;
        const MessageSignals* signals = context.find(message.arbitration_id, message.is_extended);
        if (!signals) continue;
        detail::append_decoded_samples(time, message.data(), *signals, context.samples);
    }
    progress.done();
    return std::move(context.samples);
}

}  // namespace tolvane
