#pragma once
// A real main window on a scratch data folder, with the dialogs answered by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/window/main_window.hpp"
#include "app/window/window_dialogs.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/default_application.hpp"
#include "i18n/app_text.hpp"
#include "temp_dir.hpp"

namespace tolvane::app::test {

using tolvane::test::TempDir;

struct DialogCall {
    std::string kind;  // "open", "save", "overwrite", "question", "info", "warning", "error"
    std::string title;
    std::string text;
};

class ScriptedDialogs : public WindowDialogs {
public:
    // Answers given in order; an open or save dialog without a queued answer is cancelled. A
    // dialog of several files takes its answer from open_many_answers, else the next of
    // open_answers alone.
    std::deque<std::optional<std::string>> open_answers, save_answers;
    std::deque<std::vector<std::string>> open_many_answers;
    bool answer_yes = true;
    bool allow_overwrite = true;
    std::optional<std::string> open_failure;  // the opener's error text, when it should fail
    bool platform_opener = false;             // open with the platform's opener instead
    std::function<void()> while_asking;       // what happens elsewhere while a question is open

    std::vector<DialogCall> calls;
    std::vector<SaveRequest> save_requests;
    std::vector<OpenRequest> open_requests;
    std::vector<std::string> opened;

    std::optional<std::string> open_file(QWidget*, const OpenRequest& request) override {
        calls.push_back({"open", request.title, {}});
        open_requests.push_back(request);
        return take(open_answers);
    }
    std::vector<std::string> open_files(QWidget*, const OpenRequest& request) override {
        calls.push_back({"open", request.title, {}});
        open_requests.push_back(request);
        if (!open_many_answers.empty()) {
            std::vector<std::string> answer = open_many_answers.front();
            open_many_answers.pop_front();
            return answer;
        }
        const auto one = take(open_answers);
        return one ? std::vector<std::string>{*one} : std::vector<std::string>{};
    }
    std::optional<std::string> save_file(QWidget*, const SaveRequest& request) override {
        calls.push_back({"save", request.title, {}});
        save_requests.push_back(request);
        return take(save_answers);
    }
    bool ask_overwrite(QWidget*, const std::string& path) override {
        calls.push_back({"overwrite", {}, path});
        return allow_overwrite;
    }
    std::deque<std::optional<std::string>> text_answers;
    std::optional<std::string> ask_text(QWidget*, const std::string& title, const std::string&) override {
        calls.push_back({"text", title, {}});
        return take(text_answers);
    }
    bool ask_yes_no(QWidget*, const std::string& title, const std::string& text) override {
        calls.push_back({"question", title, text});
        if (while_asking) while_asking();
        return answer_yes;
    }
    void show_message(QWidget*, MessageKind kind, const std::string& title, const std::string& text) override {
        const char* names[] = {"info", "warning", "error"};
        calls.push_back({names[static_cast<int>(kind)], title, text});
    }
    void open_with_default_application(const std::string& path, const std::stop_token&) override {
        if (open_failure) throw IoError(*open_failure);
        if (platform_opener) platform::open_with_default_application_and_wait(path, {});
        opened.push_back(path);
    }

    std::vector<DialogCall> calls_of(const std::string& kind) const {
        std::vector<DialogCall> found;
        for (const auto& call : calls)
            if (call.kind == kind) found.push_back(call);
        return found;
    }

private:
    static std::optional<std::string> take(std::deque<std::optional<std::string>>& answers) {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

inline std::string example_path(const std::string& name) {
    return std::string(TOLVANE_SOURCE_ROOT) + "/examples/" + name;
}

// A text as a JSON string, quotes included, as the state file writes it (a Windows path's
// backslashes escaped, other characters as themselves).
inline std::string json_string(const std::string& text) { return nlohmann::json(text).dump(); }

// Whether two paths name the same file as written: Windows takes "/" and "\\" alike.
inline bool same_path(const std::string& left, const std::string& right) {
    return std::filesystem::path(std::u8string(left.begin(), left.end())) ==
           std::filesystem::path(std::u8string(right.begin(), right.end()));
}

inline std::string read_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class WindowTest : public testing::Test {
public:
    WindowTest() {
        qputenv("TOLVANE_CAN_DATA_DIR", QByteArray::fromStdString(temp.file("data")));
        // The automatic check 1500 ms after start stays on this machine: nothing listens there.
        qputenv("TOLVANE_CAN_UPDATE_MANIFEST_URL", "https://127.0.0.1:9/latest.json");
        initialize_app_data();
        ensure_data_directories();
        configure_logging(app_log_path);  // as the desktop entry does
    }
    ~WindowTest() override { window.reset(); }

    // Writes state.json before the window starts.
    void write_state(const std::string& json) {
        std::filesystem::create_directories(temp.file("data"));
        temp.write("data/state.json", json);
    }
    std::string state_text() const { return read_text(app_state_path); }
    bool state_exists() const { return std::filesystem::exists(app_state_path); }

    MainWindow& start() {
        window.reset();
        window = std::make_unique<MainWindow>(dialogs, ModelSettings{update_opener, {}});
        window->start();
        return *window;
    }

    MainWindowModel& model() { return window->model(); }

    template <class Widget = QPushButton>
    Widget* widget(const char* name) const {
        Widget* found = window->findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::string label_text(const char* name) const { return widget<QLabel>(name)->text().toStdString(); }
    std::string look_of(const char* name) const {
        return window->findChild<QWidget*>(name)->property("look").toString().toStdString();
    }

    // Chooses `rows` of a list as a user's clicks would.
    void choose_rows(const char* list_name, const std::vector<int>& rows) {
        auto* list = widget<QTreeView>(list_name);
        list->clearSelection();
        for (const int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    int row_count(const char* list_name) const { return widget<QTreeView>(list_name)->model()->rowCount(); }
    std::string cell(const char* list_name, int row, int column) const {
        auto* model = widget<QTreeView>(list_name)->model();
        return model->data(model->index(row, column)).toString().toStdString();
    }

    // Pumps the event loop until `done` holds; false after the time-out.
    template <class Condition>
    bool wait_until(Condition done, int timeout_ms = 30000) {
        return QTest::qWaitFor(done, timeout_ms);
    }
    // Until no job runs and no worker is left, and what the last workers posted is handled.
    bool job_finished() {
        const bool finished = wait_until(
            [&] { return model().jobs().running() == JobKind::none && model().jobs().workers_running() == 0; });
        QCoreApplication::sendPostedEvents();  // a worker posts its last event before it ends
        return finished;
    }

    std::string status() { return model().context().status(); }

    TempDir temp;  // the data folder is "data" in it
    ScriptedDialogs dialogs;
    Opener* update_opener = nullptr;  // the window's HTTPS client for updates; none: the platform's
    std::unique_ptr<MainWindow> window;
};

}  // namespace tolvane::app::test
