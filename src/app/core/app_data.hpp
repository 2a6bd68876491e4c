#pragma once
// Where the desktop application keeps its per-user files: the data directory with the
// saved state, the log and downloaded installers. The locations are resolved once at
// start-up (initialize_app_data) and stay fixed for the run.
#include <array>
#include <string>
#include <string_view>

namespace tolvane::app {

inline constexpr std::string_view kAppName = "Tolvane_CAN";
// Folder names of earlier releases, still used where they exist.
inline constexpr std::array<std::string_view, 2> kLegacyAppNames{"Halvex_CAN", "Nubra_CAN"};
inline constexpr std::string_view kDataDirectoryEnv = "TOLVANE_CAN_DATA_DIR";
inline constexpr std::array<std::string_view, 2> kLegacyDataDirectoryEnvs{"HALVEX_CAN_DATA_DIR", "NUBRA_CAN_DATA_DIR"};

// The files and folders below one data directory (UTF-8 paths).
struct AppLocations {
    std::string data_directory;
    std::string state_path;        // state.json
    std::string log_directory;     // logs
    std::string log_path;          // logs/app.log
    std::string update_directory;  // updates
    std::string signal_sets_path;  // signal_sets.json

    static AppLocations below(const std::string& data_directory);
    bool operator==(const AppLocations&) const = default;
};

// The data directory the environment and the folders name now: TOLVANE_CAN_DATA_DIR,
// then the legacy variables ("~" expanded), then Tolvane_CAN in LOCALAPPDATA (or a legacy
// folder there while no Tolvane_CAN exists), else AppData/Local/Tolvane_CAN below the
// home folder. Reads only; creates nothing.
std::string get_data_directory();

// Creates the logs folder and every missing folder above it; raises IoError naming the
// folder when that fails.
void ensure_data_directories(const AppLocations& locations);
void ensure_data_directories();  // of the run's locations

// Resolves the run's locations and reads app_version. Called once at start-up, before
// anything else of the application; calling it again re-reads the environment (tests).
void initialize_app_data();

// The run's locations; empty until initialize_app_data.
const AppLocations& app_locations();
extern const std::string& app_data_directory;
extern const std::string& app_state_path;
extern const std::string& app_log_directory;
extern const std::string& app_log_path;
extern const std::string& app_update_directory;

}  // namespace tolvane::app
