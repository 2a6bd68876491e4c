#pragma once
// The window's saved state, state.json in the data directory.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/app_data.hpp"
#include "app/core/channel_choice.hpp"
#include "app/core/time_range.hpp"
#include "i18n/language.hpp"

namespace tolvane::app {

// The definition files of single channels, CAN 1 at 0; an empty path: none of its own.
using ChannelDefinitionPaths = std::array<std::string, kCanChannelCount>;

// The state as read: all members absent when there was no usable file; otherwise
// `language` is always present (a code other than the four reads as zh-CN) and the others
// only when the file held a valid value for them.
struct SavedState {
    std::optional<std::string> log_path;
    // "log_parts": every part of a recording in several files, log_path first; empty when
    // the file names one log. A loader that does not know it reads log_path, the first part.
    std::vector<std::string> log_parts;
    std::optional<std::string> definition_path;
    std::optional<std::string> report_directory;
    std::optional<ChannelChoice> channel;  // "channel": "1" to "8", or "all"
    std::optional<Language> language;
    std::optional<std::string> time_start;  // the report's time range as typed
    std::optional<std::string> time_end;
    // "definition_paths": {"2": "…"}; definition_path stays the file for every channel, so
    // a loader that does not know this member reads the rest as before.
    ChannelDefinitionPaths definition_paths{};

    bool operator==(const SavedState&) const = default;
};

// Never fails: a missing, unreadable, non-UTF-8, non-JSON or non-object file gives the
// empty state.
SavedState load_state(const std::string& state_path);
SavedState load_state();  // of the run's app_state_path

// The exact text written: two-space indentation, members in a fixed order, non-ASCII
// kept as itself, no final line break. The channel and the language are written as their
// texts: the channel "1" to "8" or "all" (every channel), the language its code.
// "log_parts" follows "log_path" when there are several parts (log_path is their first).
// The time range's members follow the others, each only when it is not empty, then
// "definition_paths" with the channels that have a file of their own, when any has.
std::string state_json(std::string_view log_path, std::string_view definition_path, std::string_view report_directory,
                       ChannelChoice channel, Language language, const TimeRange& time = {},
                       const ChannelDefinitionPaths& definition_paths = {},
                       const std::vector<std::string>& log_parts = {});

// Creates the data folders and replaces state.json whole (never half-written); raises
// IoError when the folders or the file cannot be written.
void save_state(const AppLocations& locations, std::string_view log_path, std::string_view definition_path,
                std::string_view report_directory, ChannelChoice channel, Language language = Language::zh_cn,
                const TimeRange& time = {}, const ChannelDefinitionPaths& definition_paths = {},
                const std::vector<std::string>& log_parts = {});
void save_state(std::string_view log_path, std::string_view definition_path, std::string_view report_directory,
                ChannelChoice channel, Language language = Language::zh_cn, const TimeRange& time = {},
                const ChannelDefinitionPaths& definition_paths = {}, const std::vector<std::string>& log_parts = {});

}  // namespace tolvane::app
