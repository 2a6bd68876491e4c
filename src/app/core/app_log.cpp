/*
 * Formats log records and appends them to the one file the process has configured. log_message
 * hands a record to the current LogFile, which filters it by level, stamps it with the local time,
 * and writes and flushes it. Two locks share the work: the process lock guards which LogFile is
 * current, and each LogFile's own lock keeps its records from mixing.
 */
#include "app/core/app_log.hpp"

#include <chrono>
#include <cstdio>
#include <memory>

#include "common/errors.hpp"
#include "common/platform/local_time.hpp"

namespace tolvane::app {
namespace {

std::mutex process_log_mutex;
std::unique_ptr<LogFile> process_log;

DateTime local_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count();
    return platform::local_from_epoch(static_cast<double>(micros) / 1e6);
}

}  // namespace

std::string_view level_name(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "DEBUG";
        case LogLevel::info: return "INFO";
        case LogLevel::warning: return "WARNING";
        case LogLevel::error: return "ERROR";
    }
    return "INFO";
}

std::string format_log_record(const DateTime& local_time, LogLevel level, std::string_view message,
                              std::string_view details) {
    char stamp[32];
    // The milliseconds are cut, not rounded: microsecond 123999 prints as ",123".
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d,%03d", local_time.year, local_time.month,
                  local_time.day, local_time.hour, local_time.minute, local_time.second, local_time.microsecond / 1000);
    std::string record = stamp;
    record += ' ';
    record += level_name(level);
    record += ' ';
    record += message;
    if (!details.empty()) {
        record += '\n';
        record += details;
        // One final line break of the details is dropped, because the record gets its own below;
        // "a\n" would otherwise leave a blank line in the log.
        if (record.back() == '\n') record.pop_back();
    }
    record += '\n';
    return record;
}

std::string error_details(const std::exception& error) {
    // Only the application's own errors carry a kind; other exceptions are logged as "Exception".
    const auto* own = dynamic_cast<const Error*>(&error);
    const std::string kind = own ? own->kind() : "Exception";
    const std::string message = error.what();
    return message.empty() ? kind : kind + ": " + message;
}

// The file is opened from path_, since the parameter has been moved from by then. This relies on
// path_ being declared before file_.
LogFile::LogFile(std::string path) : path_(std::move(path)), file_(open_file(path_, "ab")) {}

void LogFile::write(LogLevel level, std::string_view message, std::string_view details) {
    // The comparison depends on the order of the LogLevel enumerators.
    if (level < LogLevel::info) return;
    const std::string record = format_log_record(local_now(), level, message, details);
    const std::lock_guard lock(mutex_);
    // The whole record goes out in one call under the lock, and the flush hands it to the system
    // at once instead of leaving it in the stream's buffer.
    std::fwrite(record.data(), 1, record.size(), file_.get());
    std::fflush(file_.get());
}

void configure_logging(const std::string& log_path) {
    // The new file is opened before the old one is given up, so if opening throws, logging
    // continues as before.
    auto replacement = std::make_unique<LogFile>(log_path);
    const std::lock_guard lock(process_log_mutex);
    process_log = std::move(replacement);
}

void log_message(LogLevel level, std::string_view message, std::string_view details) {
    // The lock is held during the write too, so configure_logging cannot destroy the LogFile while
    // it is in use.
    const std::lock_guard lock(process_log_mutex);
    if (process_log) process_log->write(level, message, details);
}

}  // namespace tolvane::app
