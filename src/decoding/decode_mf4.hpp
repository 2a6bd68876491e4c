#pragma once
#include <cstdint>
#include <string>

#include "decoding/decoder.hpp"

namespace tolvane {

// Reads and decodes an MF4 log: the samples, failures and notes of decode_frames over
// parse_mf4, without building frame records, on worker_threads() threads.
SampleSeries decode_mf4(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options = {});

// The same on `threads` threads (0 or 1: the calling thread alone). A larger log whose data
// groups can be cut into parts (records of one size) is decoded part by part, on workers when
// there are several threads; any other is read frame by frame, its compressed data inflated
// ahead on up to `threads` - 1 workers.
SampleSeries decode_mf4(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options,
                        unsigned threads);

// The parts path of decode_mf4 for a log of any size, cut into parts of about `part_bytes`
// unpacked bytes; a log that cannot be cut is decoded on the calling thread.
SampleSeries decode_mf4_in_parts(const std::string& path, const SignalDefinitions& selected,
                                 const DecodeOptions& options, unsigned threads, std::uint64_t part_bytes);

}  // namespace tolvane
