#pragma once
// The parts path of the MF4 decode: data groups of fixed-size records cut into parts that
// workers read and decode at once, joined in order and merged by time across data groups.
#include <cstdint>
#include <optional>
#include <string>

#include "decoding/decoder.hpp"
#include "log_readers/log_message.hpp"

namespace tolvane::detail {

// The decode step of one MF4 frame, `time` seconds after the recording start.
inline void decode_mf4_frame(const DecodeContext& context, const DecodeOptions& options, const LogMessage& message,
                             double time, SampleSeries& samples) {
    if (message.is_error_frame || message.is_remote_frame) return;
    const std::int64_t channel = message.channel.value_or(0);
    if (!passes_filters(time, channel, options)) return;
    const MessageSignals* signals = context.find(channel, message.arbitration_id, message.is_extended);
    if (!signals) return;
    append_decoded_samples(context, FrameOrigin{time, channel, message.arbitration_id, message.is_extended},
                           message.data(), *signals, samples);
}

// The samples and notes of decoding `path` part by part on `threads` workers (0: the parts in
// turn on the calling thread), in parts of
// about `part_bytes` (0: chosen by the log's size, and none for a small log). None when the
// log cannot be cut, or when the parts met damage or frames out of time order: the caller
// then decodes it frame by frame, which gives the samples or the failure.
std::optional<SampleSeries> decode_mf4_parts(const std::string& path, const DecodeContext& context,
                                             const DecodeOptions& options, unsigned threads, std::uint64_t part_bytes);

}  // namespace tolvane::detail
