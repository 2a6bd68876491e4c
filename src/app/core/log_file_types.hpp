#pragma once
// The log entries of a file dialog's type list, from the table of log formats: every log
// first ("*.asc *.blf" under `all_logs_label`), then each format on its own.
#include <string>
#include <vector>

#include "app/core/dialogs.hpp"
#include "log_readers/log_formats.hpp"

namespace tolvane::app {

inline std::vector<FileType> log_file_types(const std::string& all_logs_label) {
    std::vector<FileType> types{{all_logs_label, log_file_patterns()}};
    for (const LogFormat& format : log_formats()) {
        std::string pattern = "*";
        pattern += format.suffix;
        types.push_back({std::string(format.label), std::move(pattern)});
    }
    return types;
}

}  // namespace tolvane::app
