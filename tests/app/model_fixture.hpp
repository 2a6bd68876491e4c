// The model as the window drives it, on a data folder of its own, seen through the
// recording view; the shared set-up of the model's tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/main_window_model.hpp"
#include "i18n/app_text.hpp"
#include "recording_view.hpp"
#include "scoped_environment.hpp"
#include "temp_dir.hpp"

namespace tolvane::app::test {

inline std::string example(const std::string& name) { return std::string(TOLVANE_SOURCE_ROOT) + "/examples/" + name; }

inline std::string read_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ModelFixture : public testing::Test {
protected:
    ModelFixture() {
        environment.set("TOLVANE_CAN_DATA_DIR", temp.file("data"));
        environment.set("TOLVANE_CAN_UPDATE_MANIFEST_URL", "https://127.0.0.1:9/latest.json");
        initialize_app_data();
        ensure_data_directories();
        configure_logging(app_log_path);
    }

    // A new model; the one before is closed first, as a window is before the next start.
    MainWindowModel& start() {
        model.reset();
        model = std::make_unique<MainWindowModel>(view);
        model->start();
        return *model;
    }

    // Delivers events until no job runs and no worker is left.
    void finish_jobs() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            model->deliver_events();
            if (model->jobs().running() == JobKind::none && model->jobs().workers_running() == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        model->deliver_events();
    }

    std::string t(std::string_view key, std::initializer_list<NamedValue> values = {}) const {
        return translate(model->language_code(), key, values);
    }

    tolvane::test::TempDir temp;
    tolvane::test::ScopedEnvironment environment;
    RecordingView view;
    std::unique_ptr<MainWindowModel> model;
};

}  // namespace tolvane::app::test
