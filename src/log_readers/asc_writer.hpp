#pragma once
// Writes Vector ASC text logs: classic and CAN FD data lines, remote and error frames.
#include <optional>
#include <string>

#include "common/dates.hpp"
#include "common/replacing_file.hpp"
#include "log_readers/log_message.hpp"

namespace tolvane {

struct AscWriterOptions {
    // The header's "date" line; the current local time when none is given.
    std::optional<DateTime> date;
    // The time stamp that line times count from; the first record's when none is given.
    std::optional<double> start_timestamp;
    // False for a log whose recording start is unknown: no "date" line and a trigger block
    // without a date, so that readers find no start time rather than a false one.
    bool dated = true;
};

class AscWriter {
public:
    // Writes the header into `output`, whose first line is "date " with the date in
    // format_header_date's form; the file is the caller's to commit. Raises IoError.
    explicit AscWriter(ReplacingFile& output, AscWriterOptions options = {});
    AscWriter(const AscWriter&) = delete;
    AscWriter& operator=(const AscWriter&) = delete;

    // Appends one record. Line times count from the start time stamp; the trigger block
    // opened before the first line names its local date-time. A record timed before the
    // start raises ValueError: the ASC reader would skip its line.
    void write(const LogMessage& message);
    // Closes the trigger block; later calls do nothing. Raises IoError.
    void finish();

    // "Wed Aug 23 10:23:45.123 am 2023": always kHeaderDateLength characters, and read
    // back by the ASC reader's "%a %b %d %I:%M:%S.%f %p %Y" form.
    static std::string format_header_date(const DateTime& value);
    static constexpr std::size_t kHeaderDateLength = 31;

private:
    void put(const char* text, std::size_t size);

    ReplacingFile& output_;
    std::optional<double> start_timestamp_;
    bool dated_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace tolvane
