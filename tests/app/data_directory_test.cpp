#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/core/app_data.hpp"
#include "common/errors.hpp"
#include "scoped_environment.hpp"
#include "temp_dir.hpp"

namespace tolvane::app {
namespace {

namespace fs = std::filesystem;

// The home folder comes from HOME on POSIX systems and from USERPROFILE on Windows.
#ifdef _WIN32
constexpr const char* kHomeVariable = "USERPROFILE";
#else
// The fixture sets this variable to move "~" and the home fallback into a scratch folder.
constexpr const char* kHomeVariable = "HOME";
#endif

// `base` and the names below it, joined with the system's own separator as the locations are.
std::string below(std::string base, std::initializer_list<const char*> names) {
    // preferred_separator is a wide character on Windows, hence the cast before it is joined to a
    // narrow string.
    for (const char* name : names) base += static_cast<char>(fs::path::preferred_separator) + std::string(name);
    return base;
}

// Every variable the data directory depends on starts unset, with HOME in a scratch folder.
class DataDirectory : public ::testing::Test {
protected:
    // GoogleTest constructs a new fixture for each test, so this set-up runs before every test
    // body.
    DataDirectory() {
        for (const char* name : {"TOLVANE_CAN_DATA_DIR", "HALVEX_CAN_DATA_DIR", "NUBRA_CAN_DATA_DIR", "LOCALAPPDATA"})
            env.unset(name);
        env.set(kHomeVariable, home.path());
    }
    void make_folders(const fs::path& base, const std::vector<std::string>& names) {
        // create_directories also makes missing parents, which the test with "AppData/Local" below
        // the home folder relies on.
        for (const auto& name : names) fs::create_directories(base / name);
    }

    // Members are destroyed in reverse order, so `env` goes before the folders its variables point
    // to.
    test::TempDir home;
    test::TempDir local;
    test::ScopedEnvironment env;
};

TEST_F(DataDirectory, EnvironmentVariablesInOrderOfPrecedence) {
    // nullptr leaves a variable unset, while "" sets it to an empty text; both must pass the
    // choice on to the next name.
    struct Case {
        const char* tolvane;
        const char* halvex;
        const char* nubra;
        std::string expected;
    };
    const std::string h = home.path();
    // The first variable that is not empty wins, and its text is taken as written, blanks
    // included. The one change is a "~" that stands alone or before a slash at the start: "~/can"
    // becomes the home folder plus "/can".
    const std::vector<Case> cases{
        {"/data/t", "/data/h", "/data/n", "/data/t"},
        {"", "/data/h", "/data/n", "/data/h"},  // empty counts as unset
        {nullptr, "/data/h", "/data/n", "/data/h"},
        {"", "", "/data/n", "/data/n"},
        {nullptr, nullptr, "~/can", h + "/can"},
        {"~", nullptr, nullptr, h},
        {"~other/can", nullptr, nullptr, "~other/can"},  // another user's "~" stays as written
        {"a/~/b", nullptr, nullptr, "a/~/b"},
        {"$HOME/can", nullptr, nullptr, "$HOME/can"},  // no other expansion
        {"relative/dir", nullptr, nullptr, "relative/dir"},
        {" /spaced ", nullptr, nullptr, " /spaced "},
    };
    for (const auto& c : cases) {
        const char* values[] = {c.tolvane, c.halvex, c.nubra};
        const char* names[] = {"TOLVANE_CAN_DATA_DIR", "HALVEX_CAN_DATA_DIR", "NUBRA_CAN_DATA_DIR"};
        // Sets or unsets all three names in every round, so nothing from the previous case
        // remains.
        for (int i = 0; i < 3; ++i) values[i] ? env.set(names[i], values[i]) : env.unset(names[i]);
        // "-" marks an unset variable in a failure message, to tell it from an empty one.
        EXPECT_EQ(get_data_directory(), c.expected)
            << (c.tolvane ? c.tolvane : "-") << " " << (c.halvex ? c.halvex : "-") << " " << (c.nubra ? c.nubra : "-");
    }
}

TEST_F(DataDirectory, HomeWithTrailingSlashExpandsCleanly) {
    // With a home of "/h/" the value "~/can" has to give "/h/can" and not "/h//can".
    env.set(kHomeVariable, home.path() + "/");
    env.set("NUBRA_CAN_DATA_DIR", "~/can");
    EXPECT_EQ(get_data_directory(), home.path() + "/can");
}

// The folders pile up from step to step, so each result shows which name beats those made before:
// Halvex_CAN beats Nubra_CAN, and Tolvane_CAN beats both. With none of them present the new name
// is the answer.
TEST_F(DataDirectory, LocalAppDataPrefersLegacyFoldersUntilTheNewOneExists) {
    env.set("LOCALAPPDATA", local.path());
    const fs::path base = local.path();
    EXPECT_EQ(get_data_directory(), (base / "Tolvane_CAN").string());

    make_folders(base, {"Nubra_CAN"});
    EXPECT_EQ(get_data_directory(), (base / "Nubra_CAN").string());
    make_folders(base, {"Halvex_CAN"});
    EXPECT_EQ(get_data_directory(), (base / "Halvex_CAN").string());

    make_folders(base, {"Tolvane_CAN"});
    EXPECT_EQ(get_data_directory(), (base / "Tolvane_CAN").string());
}

TEST_F(DataDirectory, LegacyNameThatIsNoFolderIsSkipped) {
    env.set("LOCALAPPDATA", local.path());
    // A plain file does not count as an older data folder, so the search has to go on to
    // Nubra_CAN.
    local.write("Halvex_CAN", "a file, not a folder");
    make_folders(local.path(), {"Nubra_CAN"});
    EXPECT_EQ(get_data_directory(), (fs::path(local.path()) / "Nubra_CAN").string());

    // The new name is judged differently from the older ones: its mere existence decides, even as
    // a plain file.
    local.write("Tolvane_CAN", "anything by the new name ends the legacy use");
    EXPECT_EQ(get_data_directory(), (fs::path(local.path()) / "Tolvane_CAN").string());
}

TEST_F(DataDirectory, EmptyLocalAppDataFallsBackToTheHomeFolder) {
    env.set("LOCALAPPDATA", "");
    EXPECT_EQ(get_data_directory(), below(home.path(), {"AppData", "Local", "Tolvane_CAN"}));
}

TEST_F(DataDirectory, HomeFallbackIgnoresLegacyFolders) {
    // The older names stand exactly where the fallback looks, yet they do not matter, because
    // LOCALAPPDATA is unset here.
    make_folders(fs::path(home.path()) / "AppData" / "Local", {"Halvex_CAN", "Nubra_CAN"});
    EXPECT_EQ(get_data_directory(), below(home.path(), {"AppData", "Local", "Tolvane_CAN"}));
}

TEST_F(DataDirectory, ResolvingCreatesNothing) {
    // Resolves once through LOCALAPPDATA and once through the home folder, then expects both
    // scratch folders to be empty still.
    env.set("LOCALAPPDATA", local.path());
    get_data_directory();
    env.unset("LOCALAPPDATA");
    get_data_directory();
    EXPECT_TRUE(fs::is_empty(local.path()));
    EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST_F(DataDirectory, LocationsBelowTheDataDirectory) {
    const AppLocations locations = AppLocations::below("/data/tc");
    EXPECT_EQ(locations.data_directory, "/data/tc");
    EXPECT_EQ(locations.state_path, below("/data/tc", {"state.json"}));
    EXPECT_EQ(locations.log_directory, below("/data/tc", {"logs"}));
    // The log file lies inside log_directory, so that folder has to exist before the log is
    // opened.
    EXPECT_EQ(locations.log_path, below("/data/tc", {"logs", "app.log"}));
    EXPECT_EQ(locations.update_directory, below("/data/tc", {"updates"}));
}

// The app_* values are a snapshot taken by initialize_app_data. They are shared by the whole
// process and outlast this test's folder, so a test that needs its own paths has to call it again
// after setting the variables.
TEST_F(DataDirectory, RunLocationsStayFixedUntilResolvedAgain) {
    const std::string first = home.path() + "/first";
    env.set("TOLVANE_CAN_DATA_DIR", first);
    initialize_app_data();
    EXPECT_EQ(app_data_directory, first);
    EXPECT_EQ(app_state_path, below(first, {"state.json"}));
    EXPECT_EQ(app_log_path, below(first, {"logs", "app.log"}));
    EXPECT_EQ(app_locations(), AppLocations::below(first));

    // The changed variable alone must not move a running program's files.
    env.set("TOLVANE_CAN_DATA_DIR", home.path() + "/second");
    EXPECT_EQ(app_data_directory, first);
    initialize_app_data();
    EXPECT_EQ(app_data_directory, home.path() + "/second");
    EXPECT_EQ(app_update_directory, below(home.path() + "/second", {"updates"}));
}

TEST_F(DataDirectory, EnsureCreatesTheLogsFolderWithItsParents) {
    // Neither "deep" nor "er" exists yet, so one call has to make several levels.
    const AppLocations locations = AppLocations::below(home.path() + "/deep/er/data");
    ensure_data_directories(locations);
    EXPECT_TRUE(fs::is_directory(locations.log_directory));
    ensure_data_directories(locations);  // existing folders are fine
    EXPECT_TRUE(fs::is_directory(locations.log_directory));
    EXPECT_FALSE(fs::exists(locations.update_directory));  // made by the download when needed
}

TEST_F(DataDirectory, EnsureFailsWithAnIoErrorWhenAFolderCannotBeMade) {
    const std::string blocker = home.write("data", "a file where the data directory should be");
    // Two ways to fail: the data directory is itself a file, or it lies below one.
    for (const std::string& data_directory : {blocker, blocker + "/below"}) {
        const AppLocations locations = AppLocations::below(data_directory);
        // Handlers are tried in order, so the one for FileNotFoundError stands first to tell that
        // type apart before the IoError handler could take it.
        try {
            ensure_data_directories(locations);
            ADD_FAILURE() << data_directory;
        } catch (const FileNotFoundError& e) {
            ADD_FAILURE() << "not a missing file: " << e.what();
        } catch (const IoError& e) {
            // The message has to name the folder that was asked for and carry the system's error
            // number.
            EXPECT_NE(std::string(e.what()).find(locations.log_directory), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("[Errno "), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tolvane::app
