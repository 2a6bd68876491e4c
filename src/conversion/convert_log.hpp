#pragma once
// Converts a Vector ASC log into a BLF log or a BLF log into an ASC log, one message at a
// time, so that the written log starts at the recording start time of its source.
#include <cstdint>
#include <memory>
#include <string>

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
// frames included. Other suffixes raise ValueError.
LogMessageSourcePtr open_log_messages(const std::string& path);

// One record per data frame of the ASC log, timed absolutely: the header's recording start
// time taken as local time, plus the frame's own time (0.0 when the header names no start).
// Nothing is read before the first record is asked for.
LogMessageSourcePtr iter_asc_messages(const std::string& path);

// Converts `source_path` into `output_path` (".asc" to ".blf" or ".blf" to ".asc") and
// returns the number of messages written. Requests and sources that cannot be converted
// are refused before the output is touched; a failure while copying leaves the output
// holding the messages before it, properly finished.
std::uint64_t convert_log(const std::string& source_path, const std::string& output_path);

}  // namespace tolvane
