#pragma once
#include <string>

#include "decoding/decoder.hpp"

namespace tolvane {

// Reads and decodes an MF4 log in one pass on the calling thread: the samples, failures,
// progress and notes of decode_frames over parse_mf4, without building frame records.
// Compressed data is inflated ahead as the MF4 reader does by default.
SampleSeries decode_mf4(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options = {});

// The same with at most `inflate_workers` threads inflating ahead (0: the calling thread alone).
SampleSeries decode_mf4(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options,
                        unsigned inflate_workers);

}  // namespace tolvane
