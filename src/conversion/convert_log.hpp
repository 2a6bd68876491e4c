#pragma once
// Converts a Vector ASC log into a BLF log or a BLF log into an ASC log, one message at a
// time, so that the written log starts at the recording start time of its source.
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/progress.hpp"
#include "log_readers/log_message.hpp"

namespace tolvane {

// A log read as a stream of log file records: each call fills `message` with the next
// record in file order. Returns false at the end; failures are raised.
class LogMessageSource {
public:
    virtual ~LogMessageSource() = default;
    virtual bool next(LogMessage& message) = 0;
};

using LogMessageSourcePtr = std::unique_ptr<LogMessageSource>;

// The records of a ".asc" or ".blf" log (by the last extension in lower case): the ASC
// reader's frames as records, or everything the BLF reader delivers, error and remote
// frames included. Other suffixes raise ValueError. `progress` hears how far reading got.
LogMessageSourcePtr open_log_messages(const std::string& path, const ProgressCallback& progress = {});

// One record per data frame of the ASC log, timed absolutely: the header's recording start
// time taken as local time, plus the frame's own time (0.0 when the header names no start).
// Nothing is read before the first record is asked for.
LogMessageSourcePtr open_asc_messages(const std::string& path, const ProgressCallback& progress = {});

// The messages of several logs, the parts of one recording, merged by their (absolute)
// time stamps; each part's by open_log_messages.
LogMessageSourcePtr open_merged_messages(const std::vector<std::string>& paths);

// Asked now and then while a conversion runs, on the converting thread; true stops it.
using StopRequested = std::function<bool()>;

// Raised by a conversion that was asked to stop.
class ConversionStopped : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "ConversionStopped"; }
};

// Converts `source_path` into `output_path` (".asc" to ".blf" or ".blf" to ".asc") and
// returns the number of messages written. Requests and sources that cannot be converted
// are refused before the output is touched, an output that is the source itself (links
// followed) among them. The output is written under a temporary name beside it and
// replaces the previous output only once complete: a failure, a signal that ends the
// process, or `stop_requested` (ConversionStopped) leaves the previous output as it was
// and nothing unfinished under the output's name. The written log starts at the earliest
// message of the source, so that no message is timed before it. `progress` hears how far
// each reading of the source got (a log out of time order is read twice).
std::uint64_t convert_log(const std::string& source_path, const std::string& output_path,
                          const StopRequested& stop_requested = {}, const ProgressCallback& progress = {});

// The parts of one recording (any formats) converted into one output log, their messages
// merged by time; one part is convert_log. The checks are convert_log's for every part,
// except that parts may share the output's format.
std::uint64_t convert_logs(const std::vector<std::string>& source_paths, const std::string& output_path,
                           const StopRequested& stop_requested = {}, const ProgressCallback& progress = {});

}  // namespace tolvane
