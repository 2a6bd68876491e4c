#include "common/file_io.hpp"
#include "decoding/decode_blf.hpp"
#include "decoding/decoder.hpp"
#include "log_readers/log_files.hpp"

namespace tolvane {

SampleSeries decode_log(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options) {
    if (lower_extension(path) == ".blf") return decode_blf(path, selected, options);
    FrameSourcePtr frames = parse_log(path, options.progress_callback);
    return decode_frames(*frames, selected, options);
}

}  // namespace tolvane
