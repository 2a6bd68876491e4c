#pragma once
#include <string>

#include "decoding/decoder.hpp"

namespace tolvane {

// Reads and decodes a BLF log in one pass, building no frame records for unwanted messages.
SampleSeries decode_blf(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options = {});

}  // namespace tolvane
