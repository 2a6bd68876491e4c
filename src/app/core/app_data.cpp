/*
 * Works out the per-user paths and holds them in one file-level AppLocations. get_data_directory
 * picks the root folder, AppLocations::below derives the other paths from it, and
 * initialize_app_data stores the result. Nothing here locks, so that call has to finish before
 * other threads read the paths.
 */
#include "app/core/app_data.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "app/core/resources.hpp"
#include "common/file_io.hpp"
#include "common/platform/file_system.hpp"
#include "common/platform/user_folders.hpp"

namespace tolvane::app {
namespace {

AppLocations run_locations;
std::string run_version;

std::optional<std::string> non_empty_environment(std::string_view name) {
    auto value = platform::environment_variable(name);
    // A variable set to nothing counts as unset, so the search goes on to the next source.
    if (value && value->empty()) return std::nullopt;
    return value;
}

// "~" alone or followed by a separator becomes the home folder; "~name" and every
// other text stay as written.
std::string expand_home(const std::string& path) {
    if (path.empty() || path[0] != '~' || (path.size() > 1 && !platform::is_path_separator(path[1]))) return path;
    auto home = platform::home_folder();
    if (!home) return path;
    while (home->size() > 1 && platform::is_path_separator(home->back())) home->pop_back();
    // The remainder keeps its own separator, which is why trailing ones were stripped from the
    // home folder: "/home/me/" and "~/data" give "/home/me/data".
    return *home + path.substr(1);
}

}  // namespace

// These references are bound to the members of run_locations, so a later assignment to it shows
// through them. Copies would stay empty for the whole run.
const std::string& app_data_directory = run_locations.data_directory;
const std::string& app_state_path = run_locations.state_path;
const std::string& app_log_directory = run_locations.log_directory;
const std::string& app_log_path = run_locations.log_path;
const std::string& app_update_directory = run_locations.update_directory;
const std::string& app_version = run_version;

AppLocations AppLocations::below(const std::string& data_directory) {
    const auto root = native_path(data_directory);
    const auto logs = root / "logs";
    return {data_directory,
            utf8_path_text(root / "state.json"),
            utf8_path_text(logs),
            utf8_path_text(logs / "app.log"),
            utf8_path_text(root / "updates"),
            utf8_path_text(root / "signal_sets.json")};
}

std::string get_data_directory() {
    std::optional<std::string> configured = non_empty_environment(kDataDirectoryEnv);
    // Stops at the first variable with a value, so the array order is the order of precedence.
    for (std::size_t i = 0; !configured && i < kLegacyDataDirectoryEnvs.size(); ++i)
        configured = non_empty_environment(kLegacyDataDirectoryEnvs[i]);
    if (configured) return expand_home(*configured);

    if (const auto local = non_empty_environment("LOCALAPPDATA")) {
        const auto base = native_path(*local);
        const auto current = base / kAppName;
        std::error_code ec;
        // The error_code overloads do not throw; a folder that cannot be examined counts as
        // absent.
        if (!std::filesystem::exists(current, ec))
            for (const std::string_view legacy : kLegacyAppNames)
                if (std::filesystem::is_directory(base / legacy, ec)) return utf8_path_text(base / legacy);
        return utf8_path_text(current);
    }
    // Without a home folder the path stays relative to the working directory.
    const auto home = native_path(platform::home_folder().value_or(""));
    return utf8_path_text(home / "AppData" / "Local" / kAppName);
}

void ensure_data_directories(const AppLocations& locations) {
    std::error_code ec;
    std::filesystem::create_directories(native_path(locations.log_directory), ec);
    // Turns the system's own code into the portable errno value where one exists: Windows error 5,
    // access denied, becomes 13.
    if (ec) throw_io_error(locations.log_directory, ec.default_error_condition().value());
}

void ensure_data_directories() { ensure_data_directories(run_locations); }

void initialize_app_data() {
    run_locations = AppLocations::below(get_data_directory());
    run_version = get_app_version();
}

const AppLocations& app_locations() { return run_locations; }

}  // namespace tolvane::app
