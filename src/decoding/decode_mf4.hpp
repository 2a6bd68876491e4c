#pragma once
#include <string>

#include "decoding/decoder.hpp"

namespace tolvane {

// Reads and decodes an MF4 log in one pass on the calling thread: the samples, failures,
// progress and notes of decode_frames over parse_mf4, without building frame records.
SampleSeries decode_mf4(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options = {});

}  // namespace tolvane
