#pragma once
// The application log, app.log: UTF-8 lines "2025-03-01 14:05:09,123 INFO message",
// appended and never trimmed; an error's details follow on the next lines. Records
// below INFO are dropped. Safe to use from any thread.
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "common/dates.hpp"
#include "common/file_io.hpp"

namespace tolvane::app {

enum class LogLevel { debug, info, warning, error };

std::string_view level_name(LogLevel level);  // "DEBUG", "INFO", "WARNING", "ERROR"

// One record as written, with its final line break.
std::string format_log_record(const DateTime& local_time, LogLevel level, std::string_view message,
                              std::string_view details = {});

// The details logged with a failure: its kind and its message ("OSError: [Errno 13] ...").
std::string error_details(const std::exception& error);

class LogFile {
public:
    // Opens `path` for appending; raises IoError when it cannot.
    explicit LogFile(std::string path);

    // Writes one record stamped with the current local time; a failed write is dropped,
    // since logging must never stop the program.
    void write(LogLevel level, std::string_view message, std::string_view details = {});
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::mutex mutex_;
    FileHandle file_;
};

// Sends the process's records to `log_path`, replacing any earlier set-up; raises IoError
// when the file cannot be opened. Until then records go nowhere.
void configure_logging(const std::string& log_path);

void log_message(LogLevel level, std::string_view message, std::string_view details = {});
inline void log_info(std::string_view message) { log_message(LogLevel::info, message); }
inline void log_warning(std::string_view message) { log_message(LogLevel::warning, message); }
inline void log_error(std::string_view message, std::string_view details = {}) {
    log_message(LogLevel::error, message, details);
}
inline void log_error(std::string_view message, const std::exception& error) {
    log_message(LogLevel::error, message, error_details(error));
}

}  // namespace tolvane::app
