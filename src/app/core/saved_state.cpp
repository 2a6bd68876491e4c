/*
 * Turns the window's remembered choices into JSON text and back. Loading is lenient: an unusable
 * file becomes a discarded value, which load_state answers with the empty state, and the member
 * helpers then check each value by itself, so one of the wrong type is dropped without costing the
 * others. Saving is strict: state_json builds the complete text and throws on a path that is not
 * UTF-8, and save_state opens the state file only after that.
 */
#include "app/core/saved_state.hpp"

#include <exception>

#include <nlohmann/json.hpp>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/replacing_file.hpp"
#include "common/text_lines.hpp"

namespace tolvane::app {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The parsed file, or a discarded value when it is not usable JSON text.
nlohmann::json parse_state_file(const std::string& state_path) {
    std::string text;
    try {
        text = read_file(state_path);
    } catch (const std::exception&) {
        // A discarded value is not an object, so the one is_object test in load_state covers a
        // failed read as well as bad JSON.
        return nlohmann::json::value_t::discarded;
    }
    // The parser would skip a byte-order mark; the file format does not allow one.
    if (text.starts_with(kByteOrderMark) || !is_valid_utf8(text)) return nlohmann::json::value_t::discarded;
    // Without exceptions a syntax error also comes back as a discarded value.
    return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// An absent member and one of another type, such as null or a number, both read as none; get would
// throw on the latter.
std::optional<std::string> text_member(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The member name of the file of CAN i + 1 in "definition_paths".
std::string channel_key(std::size_t i) { return std::string(ChannelChoice::can(static_cast<int>(i) + 1).text()); }

ChannelDefinitionPaths channel_paths_member(const nlohmann::json& object) {
    ChannelDefinitionPaths paths{};
    const auto found = object.find("definition_paths");
    if (found == object.end() || !found->is_object()) return paths;
    // Asks for the known channel names instead of walking the file's members, so other names are
    // ignored; "2" fills paths[1].
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (auto path = text_member(*found, channel_key(i).c_str())) paths[i] = std::move(*path);
    return paths;
}

// The parts of a log in several files: only a list of texts that begins with `log_path`
// belongs to it (an older program that saved another log left no such list).
std::vector<std::string> log_parts_member(const nlohmann::json& object, const std::optional<std::string>& log_path) {
    const auto found = object.find("log_parts");
    // A list of fewer than two parts says no more than log_path does, and state_json does not
    // write one.
    if (!log_path || found == object.end() || !found->is_array() || found->size() < 2) return {};
    std::vector<std::string> parts;
    for (const auto& part : *found) {
        // One entry that is not text voids the whole list, because skipping it would pass off an
        // incomplete recording as the full one.
        if (!part.is_string()) return {};
        parts.push_back(part.get<std::string>());
    }
    // With log_path "b.asc", the list ["a.asc", "b.asc"] is stale and gives no parts.
    if (parts.front() != *log_path) return {};
    return parts;
}

}  // namespace

SavedState load_state(const std::string& state_path) {
    const nlohmann::json parsed = parse_state_file(state_path);
    if (!parsed.is_object()) return {};
    SavedState state;
    state.log_path = text_member(parsed, "log_path");
    // Needs state.log_path from the line before, since the list is checked against it.
    state.log_parts = log_parts_member(parsed, state.log_path);
    state.definition_path = text_member(parsed, "definition_path");
    state.report_directory = text_member(parsed, "report_directory");
    if (auto channel = text_member(parsed, "channel")) state.channel = ChannelChoice::of_text(*channel);
    state.language = language_of_code(text_member(parsed, "language"));
    state.time_start = text_member(parsed, "time_start");
    state.time_end = text_member(parsed, "time_end");
    state.definition_paths = channel_paths_member(parsed);
    return state;
}

SavedState load_state() { return load_state(app_state_path); }

std::string state_json(std::string_view log_path, std::string_view definition_path, std::string_view report_directory,
                       ChannelChoice channel, Language language, const TimeRange& time,
                       const ChannelDefinitionPaths& definition_paths, const std::vector<std::string>& log_parts) {
    // The ordered type keeps members in the order they are assigned, where plain json would sort
    // them by name, so moving a line below changes the file's text.
    nlohmann::ordered_json object;
    object["log_path"] = log_path;
    if (log_parts.size() > 1) object["log_parts"] = log_parts;
    object["definition_path"] = definition_path;
    object["report_directory"] = report_directory;
    object["channel"] = channel.text();
    object["language"] = language_code(language);
    if (!time.start.empty()) object["time_start"] = time.start;
    if (!time.end.empty()) object["time_end"] = time.end;
    // Collected apart from the main object so that no empty "definition_paths" is written; a path
    // at index 1 alone gives {"2": path}.
    nlohmann::ordered_json by_channel = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < definition_paths.size(); ++i)
        if (!definition_paths[i].empty()) by_channel[channel_key(i)] = definition_paths[i];
    if (!by_channel.empty()) object["definition_paths"] = std::move(by_channel);
    // Assigning text checks nothing: dump is the step that finds invalid UTF-8 and throws
    // type_error.
    try {
        return object.dump(2, ' ', /*ensure_ascii=*/false);
    } catch (const nlohmann::json::type_error&) {
        throw ValueError("状态文件的路径不是有效的 UTF-8 文本", {"state_path_not_utf8"});
    }
}

void save_state(const AppLocations& locations, std::string_view log_path, std::string_view definition_path,
                std::string_view report_directory, ChannelChoice channel, Language language, const TimeRange& time,
                const ChannelDefinitionPaths& definition_paths, const std::vector<std::string>& log_parts) {
    ensure_data_directories(locations);
    // The text is finished before the file is opened, so a ValueError leaves the existing state
    // untouched.
    const std::string text =
        state_json(log_path, definition_path, report_directory, channel, language, time, definition_paths, log_parts);
    ReplacingFile file(locations.state_path);
    file.write(text);
    file.commit();
}

void save_state(std::string_view log_path, std::string_view definition_path, std::string_view report_directory,
                ChannelChoice channel, Language language, const TimeRange& time,
                const ChannelDefinitionPaths& definition_paths, const std::vector<std::string>& log_parts) {
    save_state(app_locations(), log_path, definition_path, report_directory, channel, language, time, definition_paths,
               log_parts);
}

}  // namespace tolvane::app
