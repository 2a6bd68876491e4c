#pragma once
#include <string>

#include "decoding/decoder.hpp"

namespace tolvane {

// Reads and decodes a BLF log in one pass, building no frame records for unwanted messages.
// Logs from 2 MiB are parsed and decoded on worker_threads() threads.
SampleSeries decode_blf(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options = {});

// The same with `workers` threads parsing and decoding containers ahead from the first one on
// (0: the reading thread alone). Samples, failures and progress are the same for any count.
SampleSeries decode_blf(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options,
                        unsigned workers);

}  // namespace tolvane
