#pragma once
// Writes Vector ASC text logs: classic and CAN FD data lines, remote and error frames.
#include <cstdio>
#include <string>

#include "common/dates.hpp"
#include "common/file_io.hpp"
#include "log_readers/log_message.hpp"

namespace tolvane {

class AscWriter {
public:
    // Creates `path` (replacing it) and writes the header, whose first line is "date "
    // with the current local time in format_header_date's form. Raises IoError.
    explicit AscWriter(std::string path);
    // Finishes the file if finish() was not called, swallowing any failure.
    ~AscWriter();
    AscWriter(const AscWriter&) = delete;
    AscWriter& operator=(const AscWriter&) = delete;

    // Appends one record. Line times count from the first record's time stamp; the
    // trigger block opened before it names that record's local date-time.
    void write(const LogMessage& message);
    // Closes the trigger block and the file; later calls do nothing.
    void finish();

    // The open text file, for rewriting the "date" line in place; null once finished.
    std::FILE* file() const { return file_.get(); }

    // "Wed Aug 23 10:23:45.123 am 2023": always kHeaderDateLength characters, and read
    // back by the ASC reader's "%a %b %d %I:%M:%S.%f %p %Y" form.
    static std::string format_header_date(const DateTime& value);
    static constexpr std::size_t kHeaderDateLength = 31;

private:
    void put(const char* text, std::size_t size);

    std::string path_;
    FileHandle file_;
    bool started_ = false;
    double first_timestamp_ = 0.0;
};

}  // namespace tolvane
