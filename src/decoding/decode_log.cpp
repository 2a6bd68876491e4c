/*
 * Picks the decode path for a log or recording: BLF, ASC and MF4 go to decoders of their own,
 * while other formats and recordings not of exactly one part go through a frame source and
 * decode_frames.
 */
#include "common/worker_threads.hpp"
#include "decoding/decode_blf.hpp"
#include "decoding/decode_mf4.hpp"
#include "decoding/decoder.hpp"
#include "log_readers/log_files.hpp"
#include "log_readers/log_formats.hpp"
#include "log_readers/recording.hpp"

namespace tolvane {

// Each format's fastest decoder; a format without one of its own decodes its frames.
SampleSeries decode_log(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options) {
    const LogFormat& format = log_format_of(path);
    // There is no default case: an id not listed leaves the switch for the frame path below.
    switch (format.id) {
        case LogFormatId::blf: return decode_blf(path, selected, options);
        case LogFormatId::asc: return decode_asc(path, selected, options, worker_threads());
        case LogFormatId::mf4: return decode_mf4(path, selected, options);
    }
    FrameSourcePtr frames = format.read_frames(path, options.progress_callback);
    SampleSeries samples = decode_frames(*frames, selected, options);
    // Added to what the caller's notes already hold, and only after decode_frames has returned.
    if (options.notes) *options.notes += frames->notes();
    return samples;
}

SampleSeries decode_recording(const Recording& recording, const SignalDefinitions& selected,
                              const DecodeOptions& options) {
    // A single part gets its format's own decoder; zero parts, like several, go to
    // parse_recording.
    if (recording.parts.size() == 1) return decode_log(recording.parts.front().path, selected, options);
    FrameSourcePtr frames = parse_recording(recording, options.progress_callback);
    SampleSeries samples = decode_frames(*frames, selected, options);
    if (options.notes) *options.notes += frames->notes();
    return samples;
}

}  // namespace tolvane
