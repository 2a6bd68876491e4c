/*
 * Takes the window's place behind the MainWindowView interface. Most show calls overwrite the
 * value kept for their part, so a test reads the latest state, while messages, save requests,
 * overwrite questions and opened paths pile up in call order. Questions return at once from what
 * the test has put in beforehand, so answers must be in place before the model is driven. Nothing
 * here clears the records, so a view that serves several models in turn carries them over.
 */
#pragma once
// A main window view that records what the model shows and answers its questions from
// scripted answers: the model's tests run without a display, deterministically.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/core/analysis_set.hpp"
#include "app/core/main_window_model.hpp"
#include "app/core/main_window_view.hpp"
#include "app/core/signal_index.hpp"
#include "common/errors.hpp"

namespace tolvane::app::test {

struct Message {
    MessageKind kind;
    std::string title;
    std::string text;
};

class RecordingView : public MainWindowView {
public:
    // Scripted answers: an open or save dialog without one is cancelled. A dialog of several
    // files takes its answer from open_many_answers, else the next of open_answers alone.
    std::deque<std::optional<std::string>> open_answers, save_answers;
    // Each entry is the whole selection of one dialog; an empty entry acts as a cancelled one.
    std::deque<std::vector<std::string>> open_many_answers;
    std::deque<bool> overwrite_answers;
    std::deque<std::optional<std::string>> text_answers;
    // Not a queue: it answers each yes/no question alike until the test changes it.
    bool answer_yes = false;
    // Stays in force for later calls too, until the test resets it.
    std::optional<std::string> open_failure;  // the opener's error text

    // What was shown.
    std::vector<std::string> log_paths;  // the log card's parts
    std::string log_path, definition_path, channel, search, status, status_details;
    TimeRange time_range;
    int progress = 0;
    bool completed = false;
    ControlState controls;
    std::vector<std::string> index_rows, set_rows;  // keys, in list order
    std::string index_badge, set_badge;
    std::vector<Message> messages;
    std::vector<SaveRequest> save_requests;
    std::vector<std::string> overwrite_questions, opened;
    int language_shows = 0;
    int wakes = 0;

    void show_language() override { ++language_shows; }
    void show_log_paths(const std::vector<std::string>& paths) override {
        log_paths = paths;
        log_path = paths.empty() ? std::string() : paths.front();
    }
    void show_definition_path(const std::string& path) override { definition_path = path; }
    void show_channel(ChannelChoice shown) override { channel = shown.text(); }  // as the drop-down holds it
    void show_search(const std::string& query) override { search = query; }
    void show_time_range(const TimeRange& range) override { time_range = range; }
    void show_status(const std::string& text) override { status = text; }
    void show_status_details(const std::string& text) override { status_details = text; }
    void show_progress(int percent, bool is_completed) override {
        progress = percent;
        completed = is_completed;
    }
    void show_controls(const ControlState& shown) override { controls = shown; }
    void show_signal_index(const SignalIndex& index, const std::vector<std::size_t>& visible,
                           const std::string& count_text) override {
        // Cleared first, so the rows mirror the last call alone. The positions point into the
        // index and set the order: visible {2, 0} gives the key of definition 2, then that of 0.
        index_rows.clear();
        for (const auto position : visible) index_rows.push_back(index.definition(position).key());
        index_badge = count_text;
    }
    void show_analysis_set(const AnalysisSet& set, const std::string& count_text) override {
        set_rows.clear();
        for (const auto& definition : set.definitions()) set_rows.push_back(definition.key());
        set_badge = count_text;
    }
    // Changes the two badges only; the recorded rows stay as they were.
    void show_counts(const std::string& index_count, const std::string& set_count) override {
        index_badge = index_count;
        set_badge = set_count;
    }
    std::optional<std::string> ask_open_file(const OpenRequest&) override { return take(open_answers); }
    std::vector<std::string> ask_open_files(const OpenRequest&) override {
        if (!open_many_answers.empty()) {
            std::vector<std::string> answer = open_many_answers.front();
            open_many_answers.pop_front();
            return answer;
        }
        // A single answer becomes a list of one, and a cancelled dialog becomes an empty list.
        const auto one = take(open_answers);
        return one ? std::vector<std::string>{*one} : std::vector<std::string>{};
    }
    std::optional<std::string> ask_save_file(const SaveRequest& request) override {
        // Recorded before the answer is taken, so a cancelled dialog leaves its request behind as
        // well.
        save_requests.push_back(request);
        return take(save_answers);
    }
    bool ask_overwrite(const std::string& path) override {
        overwrite_questions.push_back(path);
        // Without a scripted answer the file is not overwritten.
        if (overwrite_answers.empty()) return false;
        const bool answer = overwrite_answers.front();
        overwrite_answers.pop_front();
        return answer;
    }
    bool ask_yes_no(const std::string& title, const std::string& text) override {
        // Questions are filed among the messages as info, so messages_of(MessageKind::info)
        // returns them along with real information messages.
        messages.push_back({MessageKind::info, title, text});
        return answer_yes;
    }
    std::optional<std::string> ask_text(const std::string&, const std::string&) override { return take(text_answers); }
    void show_message(MessageKind kind, const std::string& title, const std::string& text) override {
        messages.push_back({kind, title, text});
    }
    void open_with_default_application(const std::string& path, const std::stop_token&) override {
        // Thrown before the path is recorded, so opened lists only the calls that succeeded.
        if (open_failure) throw IoError(*open_failure);
        opened.push_back(path);
    }
    void wake_ui_thread() override { ++wakes; }
    void close_after(std::chrono::milliseconds) override {}

    // Returns copies in the order shown, or an empty list if no message has this kind.
    std::vector<Message> messages_of(MessageKind kind) const {
        std::vector<Message> found;
        for (const auto& message : messages)
            if (message.kind == kind) found.push_back(message);
        return found;
    }

private:
    template <class T>
    static std::optional<T> take(std::deque<std::optional<T>>& answers) {
        // An empty queue and a scripted nullopt both mean cancelled, but the second is used up:
        // with {nullopt, "b"} the first dialog is cancelled and the next one gets "b".
        if (answers.empty()) return std::nullopt;
        // Copied before the pop, which destroys the element at the front.
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace tolvane::app::test
