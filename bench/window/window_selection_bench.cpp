// Adding and removing 25,000 signals to and from the analysis set: through the window's
// model alone (a view that shows nothing), and through the real window on Qt's offscreen
// platform (select all rows, press the button), the path that froze the window before.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/main_window_model.hpp"
#include "app/window/main_window.hpp"
#include "app/window/window_dialogs.hpp"

namespace {

using namespace tolvane::app;

// Each benchmark loads the same generated DBC file through `drop_files` and pairs its timed step
// with the opposite one under paused timing, so that each iteration starts from the same analysis
// set. The model benchmarks plug in `SilentView`, which leaves only the model's own cost; the
// window benchmark goes through the lists and buttons and includes the event processing that
// follows. `main` must set the environment before the application data and Qt start up, and create
// the `QApplication` before a benchmark builds a window.
constexpr int kMessages = 2500;
constexpr int kSignalsPerMessage = 10;  // 25,000 signals

// The process id in the name keeps runs at the same time apart. The folder is created by the first
// call, which `main` makes before there is a `QApplication`; `applicationPid` is static and works
// without one.
std::string scratch_folder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("window-selection-bench-" + std::to_string(QCoreApplication::applicationPid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

// A DBC file of kMessages messages with kSignalsPerMessage one-byte signals each.
std::string large_definition_file() {
    std::string path = scratch_folder() + "/large.dbc";
    // The first benchmark that needs the file writes it and the later ones reuse it. The stream is
    // closed when the function returns, so the caller finds a complete file.
    if (std::filesystem::exists(path)) return path;
    std::ofstream dbc(path);
    dbc << "VERSION \"\"\n\n";
    for (int m = 0; m < kMessages; ++m) {
        dbc << "BO_ " << (0x100 + m) << " Message" << m << ": 8 Node\n";
        // Start bits run from 0 to 56 and then begin again: signals 8 and 9 share the bytes of
        // signals 0 and 1. That keeps ten signals within 8 bytes, and their names still differ.
        for (int s = 0; s < kSignalsPerMessage; ++s)
            dbc << " SG_ Signal" << m << "_" << s << " : " << (s % 8) * 8 << "|8@1+ (1,0) [0|255] \"\" Node\n";
        dbc << "\n";
    }
    return path;
}

// Display calls do nothing and questions get the answer of a user who cancels, so the time
// measured is the model's and no step waits for input.
class SilentView : public MainWindowView {
public:
    void show_language() override {}
    void show_log_paths(const std::vector<std::string>&) override {}
    void show_definition_path(const std::string&) override {}
    void show_channel(ChannelChoice) override {}
    void show_search(const std::string&) override {}
    void show_time_range(const TimeRange&) override {}
    void show_status(const std::string&) override {}
    void show_status_details(const std::string&) override {}
    void show_progress(int, bool) override {}
    void show_controls(const ControlState&) override {}
    void show_signal_index(const SignalIndex&, const std::vector<std::size_t>&, const std::string&) override {}
    void show_analysis_set(const AnalysisSet&, const std::string&) override {}
    void show_counts(const std::string&, const std::string&) override {}
    std::optional<std::string> ask_open_file(const OpenRequest&) override { return std::nullopt; }
    std::vector<std::string> ask_open_files(const OpenRequest&) override { return {}; }
    std::optional<std::string> ask_save_file(const SaveRequest&) override { return std::nullopt; }
    bool ask_overwrite(const std::string&) override { return false; }
    bool ask_yes_no(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> ask_text(const std::string&, const std::string&) override { return std::nullopt; }
    void show_message(MessageKind, const std::string&, const std::string&) override {}
    void open_with_default_application(const std::string&, const std::stop_token&) override {}
    // Nothing is woken here, so the model benchmarks rely on calls whose effect is complete when
    // they return.
    void wake_ui_thread() override {}
    void close_after(std::chrono::milliseconds) override {}
};

// The counterpart of `SilentView` for the real window: a modal dialog would block a run that
// nobody watches.
class SilentDialogs : public WindowDialogs {
public:
    std::optional<std::string> open_file(QWidget*, const OpenRequest&) override { return std::nullopt; }
    std::vector<std::string> open_files(QWidget*, const OpenRequest&) override { return {}; }
    std::optional<std::string> save_file(QWidget*, const SaveRequest&) override { return std::nullopt; }
    bool ask_overwrite(QWidget*, const std::string&) override { return false; }
    bool ask_yes_no(QWidget*, const std::string&, const std::string&) override { return false; }
    std::optional<std::string> ask_text(QWidget*, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void show_message(QWidget*, MessageKind, const std::string&, const std::string&) override {}
    void open_with_default_application(const std::string&, const std::stop_token&) override {}
};

// Gives 0 to `count` - 1, and an empty list for 0.
std::vector<std::size_t> all_rows(std::size_t count) {
    std::vector<std::size_t> rows(count);
    for (std::size_t i = 0; i < count; ++i) rows[i] = i;
    return rows;
}

// The visible rows are taken once, as adding signals to the set leaves the search unchanged. The
// removal is untimed and uses the set's own size, because its rows are positions in the set and
// not in the visible list.
void BM_ModelAddAllSignals(benchmark::State& state) {
    SilentView view;
    MainWindowModel model(view);
    model.analysis().drop_files({large_definition_file()});
    const auto rows = all_rows(model.analysis().visible_rows().size());
    for (auto _ : state) {
        model.analysis().add_signals(rows);
        state.PauseTiming();
        model.analysis().remove_signals(all_rows(model.analysis().analysis_set().size()));
        state.ResumeTiming();
    }
    // Shows 25,000 when the whole file was loaded; a smaller number means the timing stands for
    // less work.
    state.counters["signals"] = static_cast<double>(rows.size());
}

// The same row numbers serve both calls: once all visible signals are added, the set has as many
// rows as the visible list.
void BM_ModelRemoveAllSignals(benchmark::State& state) {
    SilentView view;
    MainWindowModel model(view);
    model.analysis().drop_files({large_definition_file()});
    const auto rows = all_rows(model.analysis().visible_rows().size());
    for (auto _ : state) {
        // The set has to be filled again before each timed removal, or later iterations would
        // remove from an empty one.
        state.PauseTiming();
        model.analysis().add_signals(rows);
        state.ResumeTiming();
        model.analysis().remove_signals(rows);
    }
    state.counters["signals"] = static_cast<double>(rows.size());
}

// Selects every row of `list` and presses `button`, as a user does with Ctrl+A and a click.
void choose_all_and_press(QTreeView* list, QPushButton* button) {
    list->selectAll();
    // `click` runs directly connected slots before it returns, but does nothing on a disabled
    // button, so the selection has to come first.
    button->click();
}

void BM_WindowAddAndRemoveAllSignals(benchmark::State& state) {
    SilentDialogs dialogs;
    MainWindow window(dialogs);
    window.start();
    window.show();
    window.model().analysis().drop_files({large_definition_file()});
    // Lets the window lay out and paint the loaded list, so that the first iteration does not pay
    // for it.
    QApplication::processEvents();
    // `findChild` goes by type and object name and returns null without a match, so these strings
    // have to follow the names set in the window.
    auto* index = window.findChild<QTreeView*>("signal_list");
    auto* chosen = window.findChild<QTreeView*>("selection_list");
    auto* add = window.findChild<QPushButton*>("add_button");
    auto* remove = window.findChild<QPushButton*>("remove_button");
    // Argument 0 times the adding and 1 the removing.
    const bool adding = state.range(0) == 0;
    for (auto _ : state) {
        // When removing is timed, the set is first filled with the clock stopped. The events are
        // processed before it resumes, so that repainting after the fill is not charged to the
        // removal.
        if (!adding) {
            state.PauseTiming();
            choose_all_and_press(index, add);
            QApplication::processEvents();
            state.ResumeTiming();
        }
        choose_all_and_press(adding ? index : chosen, adding ? add : remove);
        QApplication::processEvents();  // the lists repaint
        // When adding is timed, the set is emptied again afterwards, so the next iteration adds
        // all signals and not duplicates.
        if (adding) {
            state.PauseTiming();
            choose_all_and_press(chosen, remove);
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.SetLabel(adding ? "add" : "remove");
    // Counts the definitions loaded, not the rows selected in the lists.
    state.counters["signals"] = static_cast<double>(window.model().analysis().definitions().size());
}

BENCHMARK(BM_ModelAddAllSignals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRemoveAllSignals)->Unit(benchmark::kMillisecond);
// The two arguments register two runs, told apart in the output by their label.
BENCHMARK(BM_WindowAddAndRemoveAllSignals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A platform set by the caller is kept, so the same benchmark can also run on a real display.
    // Qt reads the variable when the `QApplication` is created, so it has to be set before.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keeps the application's data in the scratch folder, apart from the user's own, and lets it
    // go with the folder at the end.
    qputenv("TOLVANE_CAN_DATA_DIR", QByteArray::fromStdString(scratch_folder() + "/data"));
    // Points at this machine, so that the run does not depend on an outside server.
    qputenv("TOLVANE_CAN_UPDATE_MANIFEST_URL", "https://127.0.0.1:9/latest.json");
    initialize_app_data();
    ensure_data_directories();
    configure_logging(app_log_path);
    // Widgets need a living `QApplication`; this one outlasts the windows, which are local to the
    // benchmark functions.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the runs, since the benchmarks read the definition file from this folder.
    std::filesystem::remove_all(scratch_folder());
    return 0;
}
