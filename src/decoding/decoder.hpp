#pragma once
// Turns frames into sample series of physical values for the chosen signals.
#include <array>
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

// The key of each selected definition's list in the sample series: its name among all loaded
// `definitions` (distinct_signal_names), so that definitions sharing "Message.Signal" get a
// list each; among the selection itself when none are passed.
std::vector<std::string> series_keys(const SignalDefinitions& selected, const SignalDefinitions* definitions = nullptr);

// The payload bytes `signal` reads (Intel or Motorola); 0 for a definition that
// extract_raw_value refuses for what it is (no length, a negative start bit).
std::size_t bytes_needed(const SignalDefinition& signal);

// One selected definition and the position of its key's list in the sample series.
struct SelectedSignal {
    const SignalDefinition* definition;
    std::size_t series_position;
    std::size_t bytes_needed;
};

// What one message contributes: its selected signals in selection order and its multiplexer.
struct MessageSignals {
    std::vector<SelectedSignal> signals;
    const SignalDefinition* multiplexer = nullptr;  // points into DecodeContext::multiplexers
    std::size_t multiplexer_bytes = 0;
};

// The frame a payload came from, named by the failure when it is too short for a signal.
struct FrameOrigin {
    double timestamp = 0.0;
    std::optional<int> channel;  // counted from 0
    std::uint32_t can_id = 0;
    bool is_extended = false;
};

// Built once per decode. The pointers refer to the `selected` and `definitions` lists
// it was built from, which must outlive it. Moved, never copied: the indexes point into
// `by_message`, whose entries stay where they are when the maps are moved.
//
// Each frame's channel picks the definitions that decode it: a channel with a file of its
// own (or with signals chosen for it alone) has a slot of its own; every other channel,
// and a frame without a channel, takes slot 0, the file for every channel.
struct DecodeContext {
    using Messages = std::unordered_map<MessageIdentity, MessageSignals, MessageIdentityHash>;
    using Multiplexers = std::unordered_map<MessageIdentity, SignalDefinition, MessageIdentityHash>;
    std::vector<Messages> by_message;  // by slot
    SampleSeries samples;
    std::vector<Multiplexers> multiplexers;           // by slot
    std::vector<MessageIndex<MessageSignals>> index;  // by slot, of by_message, made once it is complete
    std::array<std::uint8_t, kDefinitionChannels> slot_of_channel{};
    bool skip_short_frames = false;  // leave out (and count) frames too short for a signal

    DecodeContext() = default;
    DecodeContext(DecodeContext&&) = default;
    DecodeContext& operator=(DecodeContext&&) = default;
    DecodeContext(const DecodeContext&) = delete;
    DecodeContext& operator=(const DecodeContext&) = delete;

    const MessageSignals* find(std::optional<int> channel, std::uint32_t can_id, bool is_extended) const {
        const std::size_t slot = channel && static_cast<unsigned>(*channel) < static_cast<unsigned>(kDefinitionChannels)
                                     ? slot_of_channel[static_cast<std::size_t>(*channel)]
                                     : 0;
        return index[slot].find(can_id, is_extended);
    }
};

struct DecodeOptions {
    std::optional<double> time_start;
    std::optional<double> time_end;
    // All loaded definitions: the multiplexers, which channels have a file of their own, and
    // the names that tell signals apart (series_keys).
    const SignalDefinitions* definitions = nullptr;
    std::optional<int> channel;  // counted from 0
    ProgressCallback progress_callback;
    bool skip_short_frames = false;  // frames too short for a signal are left out and counted, not a failure
    ReadNotes* notes = nullptr;      // when set, receives what the reading passed over
};

// The decoders' shared steps (decode_asc, decode_blf, decode_frames).
namespace detail {

DecodeContext build_decode_context(const SignalDefinitions& selected, const DecodeOptions& options);

// Appends one frame's samples for `message` to `samples`. A payload too short for a signal
// (or for its message's multiplexer) fails naming the frame, or with skip_short_frames
// leaves the frame out for that signal and counts it.
void append_decoded_samples(const DecodeContext& context, const FrameOrigin& frame, std::span<const std::uint8_t> data,
                            const MessageSignals& message, SampleSeries& samples);

}  // namespace detail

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
inline bool passes_filters(double timestamp, std::optional<std::int64_t> channel, const DecodeOptions& options) {
    if (options.channel && channel != options.channel) return false;
    if (options.time_start && timestamp < *options.time_start) return false;
    if (options.time_end && timestamp > *options.time_end) return false;
    return true;
}

}  // namespace tolvane
