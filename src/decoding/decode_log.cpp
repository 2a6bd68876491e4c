/*
 * Picks a decoder by file extension: BLF and ASC logs go from path to samples in one call,
 * anything else first becomes a frame source that decode_frames drains.
 */
#include "common/file_io.hpp"
#include "common/worker_threads.hpp"
#include "decoding/decode_blf.hpp"
#include "decoding/decoder.hpp"
#include "log_readers/log_files.hpp"

namespace tolvane {

SampleSeries decode_log(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options) {
    const std::string extension = lower_extension(path);
    if (extension == ".blf") return decode_blf(path, selected, options);
    if (extension == ".asc") return decode_asc(path, selected, options, worker_threads());
    FrameSourcePtr frames = parse_log(path, options.progress_callback);
    return decode_frames(*frames, selected, options);
}

}  // namespace tolvane
