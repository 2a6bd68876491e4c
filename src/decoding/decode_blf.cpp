#include "decoding/decode_blf.hpp"

#include "log_readers/blf_frames.hpp"

namespace tolvane {

SampleSeries decode_blf(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options) {
    auto frames = parse_blf(path, options.progress_callback);
    return decode_frames(*frames, selected, options);
}

}  // namespace tolvane
