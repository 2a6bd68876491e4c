#pragma once
// What the main window's model needs of its screen. The Qt window implements it; tests
// implement it with a recording view. Everything is called on the UI thread except
// wake_ui_thread, which any thread may call.
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/channel_choice.hpp"
#include "app/core/dialogs.hpp"
#include "app/core/time_range.hpp"

namespace tolvane::app {

class SignalIndex;
class AnalysisSet;

// Which buttons may be pressed now.
struct ControlState {
    bool generate = true;
    bool convert = true;
    bool update = true;
    bool open_report = false;
    bool cancel_download = false;  // shown while an update downloads
    bool cancel_job = false;       // shown while a report or conversion job runs
    bool update_check = false;     // an update check runs: the status area says so
    bool operator==(const ControlState&) const = default;
};

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // The language changed: every fixed text, the title included, in the model's language.
    virtual void show_language() = 0;
    // The log's parts (one recording in several files), in the model's order; empty: none.
    virtual void show_log_paths(const std::vector<std::string>& paths) = 0;
    virtual void show_definition_path(const std::string& path) = 0;
    virtual void show_channel(ChannelChoice channel) = 0;
    virtual void show_search(const std::string& query) = 0;
    virtual void show_time_range(const TimeRange& range) = 0;
    virtual void show_status(const std::string& text) = 0;
    // What the status line's note leaves out (every signal left out of the last report),
    // reachable until the next job; empty: none.
    virtual void show_status_details(const std::string& text) = 0;
    virtual void show_progress(int percent, bool completed) = 0;
    virtual void show_controls(const ControlState& controls) = 0;
    // The index rows at `visible` (sorted positions, in order) and the badge text.
    virtual void show_signal_index(const SignalIndex& index, const std::vector<std::size_t>& visible,
                                   const std::string& count_text) = 0;
    virtual void show_analysis_set(const AnalysisSet& set, const std::string& count_text) = 0;
    // Only the badges' texts (a language switch): the lists, their selections and their
    // scroll positions stay as they are.
    virtual void show_counts(const std::string& index_count, const std::string& set_count) = 0;

    // None when cancelled.
    virtual std::optional<std::string> ask_open_file(const OpenRequest& request) = 0;
    // One or more files chosen together; empty when cancelled.
    virtual std::vector<std::string> ask_open_files(const OpenRequest& request) = 0;
    // The name as typed (no extension added, no overwrite question), or none when cancelled.
    virtual std::optional<std::string> ask_save_file(const SaveRequest& request) = 0;
    // Whether the existing file `path` may be replaced.
    virtual bool ask_overwrite(const std::string& path) = 0;
    virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
    // A line of text typed by the user (a signal set's name); none when cancelled.
    virtual std::optional<std::string> ask_text(const std::string& title, const std::string& label) = 0;
    virtual void show_message(MessageKind kind, const std::string& title, const std::string& text) = 0;

    // Opens `path` with the system's default application and waits for the opener's
    // verdict; throws with the system's error text. Runs on a worker: never touches widgets.
    // Stops waiting, without a verdict, once `stop` is requested.
    virtual void open_with_default_application(const std::string& path, const std::stop_token& stop) = 0;

    // Any thread: asks the UI thread to call the model's deliver_events soon.
    virtual void wake_ui_thread() = 0;
    // Closes the window after `delay`, which ends the program.
    virtual void close_after(std::chrono::milliseconds delay) = 0;
};

}  // namespace tolvane::app
