// Whole-process run of the desktop window: start-up to the first shown window, memory
// after start, then one report job through the window's own worker and queue drain while
// a 10 ms timer probes how long the UI thread's event loop stalls.
// Usage: window_report_probe LOG DEFINITION SIGNALS CHANNEL REPORT  (under a display)
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/channel_choice.hpp"
#include "app/window/main_window.hpp"
#include "app/window/startup_steps.hpp"
#include "app/window/window_dialogs.hpp"

namespace {

using namespace tolvane::app;
using Clock = std::chrono::steady_clock;

// Drives the real window without a user and prints what it measured. `main` waits until the window
// is exposed, lets it idle, loads the definitions, adds the wanted signals by key and starts the
// report, all on the UI thread. From there the event loop runs by hand until the job ends, and the
// timer's ticks show when that loop was held up. `ProbeDialogs` answers the questions a report job
// may ask, and the exit code is 0 only if the job completed.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
double status_mb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole field name match. `std::stod` skips the padding and stops at the
    // unit, so "VmRSS: 204800 kB" gives 200.0; a field that is not found gives -1.
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return -1;
}

// How long this process has existed, in ms (the kernel counts its start in clock ticks).
double process_age_ms() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // A command name may itself hold blanks or parentheses, so the search is for the last one.
    // Skipping it and the blank after it makes field 3 the first to be read.
    std::stringstream fields(text.substr(text.rfind(')') + 2));  // after the command name
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;  // field 22: start time
    std::ifstream uptime("/proc/uptime");
    double seconds_since_boot = 0;
    uptime >> seconds_since_boot;
    // Both times count from boot: an uptime of 1000.50 s and a start at tick 100,000, with 100
    // ticks a second, give 500 ms.
    return (seconds_since_boot - std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
}

// A modal dialog would stop the unattended run, so the save path and the overwrite question are
// answered at once, messages go to stderr and the finished report is not opened. `report_path` has
// to be set before the job starts.
class ProbeDialogs : public QtDialogs {
public:
    std::string report_path;
    std::optional<std::string> save_file(QWidget*, const SaveRequest&) override { return report_path; }
    bool ask_overwrite(QWidget*, const std::string&) override { return true; }
    void open_with_default_application(const std::string&, const std::stop_token&) override {}
    void show_message(QWidget*, MessageKind, const std::string& title, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
};

// Blanks are kept and an empty part between two commas stays as an empty string; a trailing comma
// adds nothing.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');) parts.push_back(part);
    return parts;
}

}  // namespace

int main(int argc, char** argv) {
    const auto process_start = Clock::now();
    // The count is checked first because `argv[4]` is read only when all five arguments are there.
    // A wrong count and an unreadable channel both end in the usage text.
    const auto channel = argc == 6 ? ChannelChoice::of_text(argv[4]) : std::nullopt;  // "1" to "8" or "all"
    if (!channel) {
        std::fprintf(stderr, "usage: %s LOG DEFINITION SIGNALS CHANNEL REPORT\n", argv[0]);
        return 2;
    }
    initialize_app_data();
    ensure_data_directories();
    configure_logging(app_log_path);

    QApplication application(argc, argv);
    // Declared before the window that uses it, so it is destroyed after it.
    ProbeDialogs dialogs;
    dialogs.report_path = argv[5];
    MainWindow root(dialogs);
    configure_tk_scaling(&root);
    configure_window_icon(&root);
    root.start();
    root.show();
    MainWindowModel& app = root.model();
    // `show` only asks for the window; it becomes exposed through events, which this loop has to
    // process itself.
    while (!root.windowHandle() || !root.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double startup_ms = ms_since(process_start);
    const double process_startup_ms = process_age_ms();
    QElapsedTimer idle;
    // Half a second of events lets work put off during start-up finish before memory is read.
    idle.start();
    while (idle.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const double rss_after_start = status_mb("VmRSS");

    const auto load_start = Clock::now();
    // Only the work done before `drop_files` returns counts as `index_ms`.
    app.analysis().drop_files({argv[2]});
    const double index_ms = ms_since(load_start);
    // The search may leave more rows than the wanted one, so each visible row is compared by its
    // full key. `add_signals` takes positions in the visible list, not in the index. A name
    // without a match adds nothing.
    for (const auto& wanted : split(argv[3])) {
        app.analysis().search(wanted);
        for (std::size_t row = 0; row < app.analysis().visible_rows().size(); ++row)
            if (app.analysis().signal_index().definition(app.analysis().visible_rows()[row]).key() == wanted)
                app.analysis().add_signals({row});
    }
    app.analysis().search("");
    app.analysis().type_log_path(argv[1]);
    app.analysis().choose_channel(*channel);

    auto job_start = Clock::now();
    // The probe: every 10 ms tick records the gap since the previous one.
    double longest_gap = 0, longest_gap_at = 0;
    int ticks = 0, late = 0;
    auto last_tick = Clock::now();
    QTimer probe;
    // Qt's default coarse timer may shift ticks by up to 5 percent, which would blur the gaps.
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The slot runs only when the event loop does, so a handler that holds the UI thread for
        // 120 ms shows up as a gap of at least that length and counts as late.
        const double gap = ms_since(last_tick);
        last_tick = Clock::now();
        if (gap > longest_gap) {
            longest_gap = gap;
            longest_gap_at = ms_since(job_start);
        }
        ++ticks;
        if (gap > 50) ++late;
    });

    // Both are reset here so that the first gap leaves out the setup; the lambda holds them by
    // reference and sees the new values.
    last_tick = job_start = Clock::now();
    probe.start(10);
    // No tick can fire during this call, so its time also appears in the first gap.
    app.report().generate_report();
    const double generate_ms = ms_since(job_start);
    while (app.jobs().running() != JobKind::none) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The wait above sleeps between events, and the probe's own ticks wake it, so the end of the
    // job is noticed about one tick late at most while the loop is free.
    const double job_ms = ms_since(job_start);
    probe.stop();

    std::printf("startup_to_shown_ms %.1f (from main), %.0f (from process start, 10 ms ticks)\n", startup_ms,
                process_startup_ms);
    std::printf("rss_after_start_mb %.1f\n", rss_after_start);
    std::printf("definitions %zu, index_ms %.1f\n", app.analysis().definitions().size(), index_ms);
    std::printf("job %s, job_ms %.0f, progress %d%%, generate_button_handler_ms %.1f\n",
                app.jobs().progress_completed() ? "complete" : "failed", job_ms, app.jobs().progress(), generate_ms);
    std::printf("probe_ticks %d, longest_gap_ms %.1f (ending %.0f ms into the job), gaps_over_50ms %d\n", ticks,
                longest_gap, longest_gap_at, late);
    // The peak covers the whole life of the process, start-up included.
    std::printf("peak_rss_mb %.1f\n", status_mb("VmHWM"));
    return app.jobs().progress_completed() ? 0 : 1;
}
