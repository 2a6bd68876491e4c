#pragma once
// Turns frames into sample series of physical values for the chosen signals.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/progress.hpp"
#include "decoding/message_index.hpp"
#include "decoding/raw_value.hpp"
#include "decoding/sample_series.hpp"
#include "definitions/signal_definition.hpp"
#include "log_readers/can_frame.hpp"

namespace tolvane {

// The raw, unsigned bits of `signal` in `data` (Intel or Motorola walk); exact for any length.
RawValue extract_raw_value(std::span<const std::uint8_t> data, const SignalDefinition& signal);

// The physical value: sign applied, converted to the nearest double, scaled and offset.
double decode_value(std::span<const std::uint8_t> data, const SignalDefinition& signal);

// A signed raw value, already a double, scaled and offset exactly as decoded samples are.
double scale_raw_value(double raw, const SignalDefinition& signal);

// Definitions whose name or key equals one of `requested`, in request order, without repeats.
SignalDefinitions select_signals(const SignalDefinitions& definitions, const std::vector<std::string>& requested);

// One selected definition and the position of its key's list in the sample series.
struct SelectedSignal {
    const SignalDefinition* definition;
    std::size_t series_position;
};

// What one message contributes: its selected signals in selection order and its multiplexer.
struct MessageSignals {
    std::vector<SelectedSignal> signals;
    const SignalDefinition* multiplexer = nullptr;  // points into DecodeContext::multiplexers
};

// Built once per decode. The pointers refer to the `selected` and `definitions` lists
// it was built from, which must outlive it. Moved, never copied: `index` points into
// `by_message`, whose entries stay where they are when the map is moved.
struct DecodeContext {
    std::unordered_map<MessageIdentity, MessageSignals, MessageIdentityHash> by_message;
    SampleSeries samples;
    std::unordered_map<MessageIdentity, SignalDefinition, MessageIdentityHash> multiplexers;
    MessageIndex<MessageSignals> index;  // of by_message, made once it is complete

    DecodeContext() = default;
    DecodeContext(DecodeContext&&) = default;
    DecodeContext& operator=(DecodeContext&&) = default;
    DecodeContext(const DecodeContext&) = delete;
    DecodeContext& operator=(const DecodeContext&) = delete;

    const MessageSignals* find(std::uint32_t can_id, bool is_extended) const { return index.find(can_id, is_extended); }
};

// The decoders' shared steps (decode_asc, decode_blf, decode_frames).
namespace detail {

DecodeContext build_decode_context(const SignalDefinitions& selected, const SignalDefinitions* definitions = nullptr);

// Appends one frame's samples for `message` to `samples`.
void append_decoded_samples(double timestamp, std::span<const std::uint8_t> data, const MessageSignals& message,
                            SampleSeries& samples);

}  // namespace detail

struct DecodeOptions {
    std::optional<double> time_start;
    std::optional<double> time_end;
    const SignalDefinitions* definitions = nullptr;  // all loaded definitions, for multiplexers
    std::optional<int> channel;                      // counted from 0
    ProgressCallback progress_callback;
    ReadNotes* notes = nullptr;  // when set, receives what the reading passed over
};

SampleSeries decode_frames(FrameSource& frames, const SignalDefinitions& selected, const DecodeOptions& options = {});

// Decodes an ASC log on `threads` threads (1: one streaming pass on the calling thread).
// Samples, failures and progress are those of the streaming pass; small logs always take it.
SampleSeries decode_asc(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options,
                        unsigned threads);

// The threaded path of decode_asc for any log, cut into parts of about `part_size` bytes.
SampleSeries decode_asc_in_parts(const std::string& path, const SignalDefinitions& selected,
                                 const DecodeOptions& options, unsigned threads, std::uint64_t part_size);

// Decodes a log file by its format (log_formats): BLF through the fused BLF path, ASC on
// worker_threads() threads, other formats through their frame reader; unknown suffixes are
// refused before anything is read.
SampleSeries decode_log(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options = {});

struct Recording;
// Decodes the parts of one recording (plan_recording) as one log: a single part by
// decode_log, several through their merged frames, timed from the recording's start.
SampleSeries decode_recording(const Recording& recording, const SignalDefinitions& selected,
                              const DecodeOptions& options = {});

// The frame filters shared by every decode path (channel, then the inclusive time window).
inline bool passes_filters(double timestamp, std::optional<int> channel, const DecodeOptions& options) {
    if (options.channel && channel != options.channel) return false;
    if (options.time_start && timestamp < *options.time_start) return false;
    if (options.time_end && timestamp > *options.time_end) return false;
    return true;
}

}  // namespace tolvane
