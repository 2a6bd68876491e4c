#pragma once
// The analysis side of the window's model: the log (one file, or the parts of one recording
// in several files) and the definition files, the channel, the definitions with their signal
// index and search, the analysis set, and the saved state of all of it (with the window's
// language).
#include <optional>
#include <string>
#include <vector>

#include "app/core/analysis_set.hpp"
#include "app/core/channel_choice.hpp"
#include "app/core/model_context.hpp"
#include "app/core/saved_state.hpp"
#include "app/core/signal_index.hpp"

namespace tolvane::app {

class AnalysisModel {
public:
    AnalysisModel(ModelContext& context, const SavedState& state);

    // Shows the restored paths and lists, then reads the saved definition file if it exists.
    void start();

    // What the widgets report.
    void choose_channel(ChannelChoice channel);
    void type_log_path(const std::string& path);         // the one log now; no save: the next save takes it
    void type_definition_path(const std::string& path);  // of the definition target, read at the next start
    void type_time_range(const TimeRange& range);        // no save: the next save takes it
    void select_log();                                   // one file or several, the parts of one recording
    // Where the next imported definition file goes, and whose file the entry shows: every
    // channel without a file of its own, or one channel.
    void choose_definition_target(ChannelChoice target);
    void select_definition();
    // Each file to its card: at most one definition file; the logs are the parts of one recording.
    void drop_files(const std::vector<std::string>& paths);
    // Files handed to the window (its arguments, a second start): each alone as a drop,
    // except the logs among them, which go together as the parts of one recording.
    void open_files(const std::vector<std::string>& paths);
    void search(const std::string& query);
    void add_signals(const std::vector<std::size_t>& visible_rows);  // rows of the shown index
    void remove_signals(const std::vector<std::size_t>& rows);       // rows of the analysis set

    // Named signal sets of the loaded definition file (signal_sets.json): saving asks for a
    // name and keeps the analysis set under it; loading puts the set's signals that the
    // definitions still hold into the analysis set and says how many it could not find.
    std::vector<std::string> signal_set_names() const;
    void save_signal_set();
    void load_signal_set(const std::string& name);

    // The current log becomes `paths` (in order of their names, each file once) and is
    // shown; use_logs also says so and saves it.
    void set_log_paths(const std::vector<std::string>& paths);
    void use_logs(const std::vector<std::string>& paths);
    void set_report_directory(const std::string& folder) { report_directory_ = folder; }
    // The badges in the window's language, after a switch.
    void show_counts();
    // Saves the paths, the channel and the language; a failure is said once, then logged only.
    void save_state();

    const std::vector<std::string>& log_paths() const { return log_paths_; }
    std::string log_path() const { return log_paths_.empty() ? std::string() : log_paths_.front(); }  // the first
    const std::string& definition_path() const { return definition_path_; }  // for every channel
    const ChannelDefinitionPaths& channel_definition_paths() const { return channel_definition_paths_; }
    ChannelChoice definition_target() const { return definition_target_; }
    // Every definition file named, the one for every channel first, then by channel.
    std::vector<std::string> definition_files() const;
    const std::string& report_directory() const { return report_directory_; }
    ChannelChoice channel() const { return channel_; }
    const std::string& search_text() const { return search_text_; }
    const TimeRange& time_range() const { return time_range_; }
    const SignalDefinitions& definitions() const { return definitions_; }
    const SignalIndex& signal_index() const { return index_; }
    const std::vector<std::size_t>& visible_rows() const { return visible_; }
    const AnalysisSet& analysis_set() const { return analysis_set_; }

private:
    std::string& target_path();                       // the definition target's file
    void import_definition(const std::string& path);  // to the definition target
    void load_definition_files(const std::string& imported, bool skip_missing);
    std::string index_count() const;
    std::string set_count() const;
    void show_signal_index();
    void show_analysis_set();

    ModelContext& context_;
    std::vector<std::string> log_paths_;
    std::string definition_path_, report_directory_, search_text_;
    ChannelChoice channel_;
    ChannelDefinitionPaths channel_definition_paths_;
    ChannelChoice definition_target_ = ChannelChoice::all();
    TimeRange time_range_;
    SignalDefinitions definitions_;
    SignalIndex index_;
    std::vector<std::size_t> visible_;
    AnalysisSet analysis_set_;
    std::string loaded_from_;  // the definition file the definitions were read from
    bool state_save_failed_ = false;
};

}  // namespace tolvane::app
