#pragma once
// The window's saved state, state.json in the data directory.
#include <optional>
#include <string>
#include <string_view>

#include "app/core/app_data.hpp"
#include "app/core/time_range.hpp"
#include "i18n/language.hpp"

namespace tolvane::app {

// The state as read: all members absent when there was no usable file; otherwise
// `language` is always present (normalised) and the others only when the file held
// a valid value for them.
struct SavedState {
    std::optional<std::string> log_path;
    std::optional<std::string> definition_path;
    std::optional<std::string> report_directory;
    std::optional<std::string> channel;
    std::optional<std::string> language;
    std::optional<std::string> time_start;  // the report's time range as typed
    std::optional<std::string> time_end;

    bool operator==(const SavedState&) const = default;
};

// Never fails: a missing, unreadable, non-UTF-8, non-JSON or non-object file gives the
// empty state.
SavedState load_state(const std::string& state_path);
SavedState load_state();  // of the run's app_state_path

// The exact text written: two-space indentation, members in a fixed order, non-ASCII
// kept as itself, no final line break. An unknown channel becomes "1", the language is
// normalised. The channel is one of "1" to "8" or "all" (every channel).
// The time range's members follow the others, each only when it is not empty.
std::string state_json(std::string_view log_path, std::string_view definition_path, std::string_view report_directory,
                       std::string_view channel, std::string_view language, const TimeRange& time = {});

// Creates the data folders and replaces state.json whole (never half-written); raises
// IoError when the folders or the file cannot be written.
void save_state(const AppLocations& locations, std::string_view log_path, std::string_view definition_path,
                std::string_view report_directory, std::string_view channel,
                std::string_view language = kDefaultLanguage, const TimeRange& time = {});
void save_state(std::string_view log_path, std::string_view definition_path, std::string_view report_directory,
                std::string_view channel, std::string_view language = kDefaultLanguage, const TimeRange& time = {});

}  // namespace tolvane::app
