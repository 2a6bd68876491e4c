/*
 * Holds what the user has chosen for an analysis (logs, definition files, channel, time range,
 * signals) and keeps the window and the saved state in step with it. Choices arrive by typing,
 * dialog, drop or opening; definition files then pass through one loader, which replaces the
 * definitions, the searchable index and the analysis set together. The visible rows are positions
 * in that index, and signal sets are stored under the path the definitions were last loaded from.
 * The constructor only copies the saved state, so start() has to follow to fill the view and load
 * the files.
 */
#include "app/core/analysis_model.hpp"

#include <algorithm>
#include <unordered_map>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/file_paths.hpp"
#include "app/core/log_file_types.hpp"
#include "app/core/signal_sets.hpp"
#include "common/file_io.hpp"
#include "common/white_space.hpp"
#include "definitions/load_definitions.hpp"

namespace tolvane::app {
namespace {

// A saved state's log: its parts (a file named twice is read once), or the one log path of an
// older state.
std::vector<std::string> saved_log_paths(const SavedState& state) {
    // The list of parts wins over the single path, which is looked at only when the list is empty.
    if (!state.log_parts.empty()) return distinct_files(state.log_parts);
    if (state.log_path && !state.log_path->empty()) return {*state.log_path};
    return {};
}

bool is_definition_file(const std::string& path) {
    const std::string extension = lower_extension(path);
    return is_regular_file(path) && (extension == ".dbc" || extension == ".xlsx");
}

}  // namespace

AnalysisModel::AnalysisModel(ModelContext& context, const SavedState& state)
    : context_(context),
      log_paths_(saved_log_paths(state)),
      definition_path_(state.definition_path.value_or("")),
      report_directory_(state.report_directory.value_or("")),
      channel_(state.channel.value_or(ChannelChoice::can(1))),
      channel_definition_paths_(state.definition_paths),
      time_range_{state.time_start.value_or(""), state.time_end.value_or("")} {}

// Shows the saved choices with a still empty index first; a successful load then replaces the
// index and the set. If none of the saved files exists, nothing is loaded and the paths stay in
// their entries.
void AnalysisModel::start() {
    MainWindowView& view = context_.view();
    view.show_log_paths(log_paths_);
    view.show_definition_path(definition_path_);
    view.show_channel(channel_);
    view.show_time_range(time_range_);
    show_signal_index();
    show_analysis_set();
    // The saved files that still exist; the status line names the first of them.
    const std::vector<std::string> files = definition_files();
    const auto first = std::ranges::find_if(files, [](const std::string& path) { return is_regular_file(path); });
    // The first file only lends its name: the loader goes through all the definition paths itself
    // and passes over those that are gone.
    if (first != files.end()) load_definition_files(*first, /*skip_missing=*/true);
}

std::vector<std::string> AnalysisModel::definition_files() const {
    std::vector<std::string> files;
    if (!definition_path_.empty()) files.push_back(definition_path_);
    for (const auto& path : channel_definition_paths_)
        if (!path.empty()) files.push_back(path);
    return files;
}

// The path that the definition entry currently edits: the general file when the target has no
// channel number, otherwise that channel's own. Numbers count from 1 and the list from 0, so
// channel 3 is entry 2; the number must lie between 1 and the size of the list.
std::string& AnalysisModel::target_path() {
    const std::optional<int> channel = definition_target_.number();
    if (!channel) return definition_path_;
    return channel_definition_paths_[static_cast<std::size_t>(*channel - 1)];
}

void AnalysisModel::choose_definition_target(ChannelChoice target) {
    definition_target_ = target;
    context_.view().show_definition_path(target_path());  // the entry shows the chosen channel's file
}

// The path is stored before loading because the loader reads the members, not its argument.
// Missing files are not skipped here, so a lost file of another channel makes the whole import
// fail, and the new path stays in place even then.
void AnalysisModel::import_definition(const std::string& path) {
    target_path() = path;
    context_.view().show_definition_path(path);
    load_definition_files(path, /*skip_missing=*/false);
}

void AnalysisModel::choose_channel(ChannelChoice channel) {
    channel_ = channel;
    save_state();
}

// Typing replaces the whole list by one path, or by none when the entry is emptied. Like the other
// type_ methods it saves nothing; the text reaches the saved state with the next save_state().
void AnalysisModel::type_log_path(const std::string& path) {
    const bool had_parts = log_paths_.size() > 1;
    log_paths_.clear();
    if (!path.empty()) log_paths_.push_back(path);
    if (had_parts) context_.view().show_log_paths(log_paths_);  // the card no longer lists the others
}
// Changes the path alone. The definitions in memory, and loaded_from_ with them, remain those of
// the last load until an import.
void AnalysisModel::type_definition_path(const std::string& path) { target_path() = path; }
void AnalysisModel::type_time_range(const TimeRange& range) { time_range_ = range; }

void AnalysisModel::select_log() {
    std::vector<FileType> file_types = log_file_types(context_.text("ruzede"));
    file_types.push_back({context_.text("all_files"), "*.*"});
    const auto chosen = context_.view().ask_open_files({context_.text("choose_log"), std::move(file_types)});
    if (!chosen.empty()) use_logs(chosen);
}

void AnalysisModel::set_log_paths(const std::vector<std::string>& paths) {
    log_paths_ = distinct_files(paths);  // in order of their names: a logger numbers them
    context_.view().show_log_paths(log_paths_);
}

void AnalysisModel::use_logs(const std::vector<std::string>& paths) {
    set_log_paths(paths);
    if (log_paths_.empty()) return;
    const std::string name = file_name(log_paths_.front());
    context_.set_status(log_paths_.size() == 1
                            ? context_.text("log_ready", {{"name", name}})
                            : context_.text("log_parts_ready", {{"name", name}, {"count", log_paths_.size()}}));
    save_state();
}

void AnalysisModel::select_definition() {
    const auto chosen = context_.view().ask_open_file(
        {context_.text("choose_definition"),
         {{context_.text("definition_file"), "*.dbc *.xlsx"}, {"DBC", "*.dbc"}, {"Excel", "*.xlsx"}}});
    if (chosen) import_definition(*chosen);
}

// All files are sorted before any is used, so one refused file leaves the current choices
// untouched. The definition goes first and the logs second, which leaves the status line with the
// message about the logs.
void AnalysisModel::drop_files(const std::vector<std::string>& paths) {
    // Each file goes to its card: at most one definition file (which channel would a second
    // one be for?), and any number of logs, the parts of one recording; nothing else.
    std::vector<std::string> definition_files, logs;
    for (const auto& path : paths) {
        if (is_definition_file(path)) {
            definition_files.push_back(path);
        } else if (is_regular_file(path) && is_log_path(path)) {
            logs.push_back(path);
        } else {
            return context_.set_status(context_.text("drop_refused_kind", {{"name", file_name(path)}}));
        }
    }
    if (definition_files.size() > 1 || paths.empty()) return context_.set_status(context_.text("drop_refused_many"));
    if (!definition_files.empty()) import_definition(definition_files.front());
    if (!logs.empty()) use_logs(logs);
}

// Logs are gathered and handed over in one call because use_logs() replaces the list: one by one,
// only the last would remain. Other files go singly, so a refused one does not stop the rest.
void AnalysisModel::open_files(const std::vector<std::string>& paths) {
    std::vector<std::string> logs;
    for (const auto& path : paths) {
        if (is_log_path(path))
            logs.push_back(path);
        else
            drop_files({path});
    }
    if (!logs.empty()) drop_files(logs);
}

void AnalysisModel::load_definition_files(const std::string& imported, bool skip_missing) {
    // Those of a channel's own file carry that channel, so the decoder picks them by channel.
    const auto usable = [&](const std::string& path) {
        return !path.empty() && (!skip_missing || is_regular_file(path));
    };
    // Everything is read into a local list first, so an error in a later file cannot leave the
    // definitions of some files mixed with older ones.
    SignalDefinitions loaded;
    try {
        if (usable(definition_path_)) loaded = tolvane::app::load_definitions(definition_path_);
        for (std::size_t channel = 0; channel < channel_definition_paths_.size(); ++channel) {
            if (!usable(channel_definition_paths_[channel])) continue;
            for (SignalDefinition& definition : tolvane::app::load_definitions(channel_definition_paths_[channel])) {
                // The decoder's channel counts from 0, like the list: the file chosen for channel
                // 1 is entry 0 and marks its signals with 0. Signals of the general file are left
                // as the reader gave them.
                definition.channel = static_cast<int>(channel);
                loaded.push_back(std::move(definition));
            }
        }
    } catch (const std::exception& error) {
        // The analysis set stays; without definitions the checks refuse to use it.
        definitions_.clear();
        // An empty loaded_from_ also turns off listing, saving and loading of signal sets until a
        // load succeeds.
        loaded_from_.clear();
        index_.assign(definitions_);
        show_signal_index();
        context_.show_failure("definition_error", error, {.frame_key = "definition_read_failure"});
        return;
    }
    definitions_ = std::move(loaded);
    loaded_from_ = imported;
    index_.assign(definitions_);
    // The chosen signals came from the definitions just replaced, so they are dropped with them.
    analysis_set_.clear();
    // A search of the old definitions would read as if nothing of the new ones matched.
    search_text_.clear();
    context_.view().show_search(search_text_);
    show_signal_index();
    show_analysis_set();
    context_.set_status(
        context_.text("definition_indexed", {{"name", file_name(loaded_from_)}, {"count", definitions_.size()}}));
    // Reached only after a successful load; a failed one returns above without writing the state.
    save_state();
}

void AnalysisModel::search(const std::string& query) {
    search_text_ = query;
    show_signal_index();
}

void AnalysisModel::show_counts() { context_.view().show_counts(index_count(), set_count()); }

std::string AnalysisModel::index_count() const {
    return context_.text("signal_count",
                         {{"visible", static_cast<std::int64_t>(visible_.size())}, {"total", index_.size()}});
}

std::string AnalysisModel::set_count() const {
    return context_.text("selected_count", {{"count", analysis_set_.size()}});
}

// Recomputes visible_, whose entries are positions in index_. It has to run after each change of
// the index or the search text, because add_signals() resolves rows through it.
void AnalysisModel::show_signal_index() {
    visible_ = index_.search(search_text_);
    context_.view().show_signal_index(index_, visible_, index_count());
}

void AnalysisModel::show_analysis_set() { context_.view().show_analysis_set(analysis_set_, set_count()); }

// Turns rows of the shown list into definitions. With visible_ holding 4 and 9, the rows 1, 0 and
// 2 are sorted to 0, 1, 2: they add definitions 4 and 9, and row 2 is passed over as out of range.
void AnalysisModel::add_signals(const std::vector<std::size_t>& visible_rows) {
    std::vector<std::size_t> rows = visible_rows;
    std::ranges::sort(rows);  // in list order, whatever order they were picked in
    for (const auto row : rows)
        if (row < visible_.size()) analysis_set_.put(index_.definition(visible_[row]));
    show_analysis_set();
}

void AnalysisModel::remove_signals(const std::vector<std::size_t>& rows) {
    analysis_set_.remove_at(rows);
    show_analysis_set();
}

std::vector<std::string> AnalysisModel::signal_set_names() const {
    if (loaded_from_.empty()) return {};
    return SignalSetStore(app_locations().signal_sets_path).names(loaded_from_);
}

void AnalysisModel::save_signal_set() {
    MainWindowView& view = context_.view();
    if (loaded_from_.empty())
        return view.show_message(MessageKind::warning, context_.text("missing_definition"),
                                 context_.text("missing_definition_message"));
    if (analysis_set_.empty())
        return view.show_message(MessageKind::warning, context_.text("missing_signal"),
                                 context_.text("missing_signal_message"));
    const auto answer = view.ask_text(context_.text("signal_sets"), context_.text("signal_set_name"));
    // A cancelled dialog and a name of nothing but white space both end up empty here, and neither
    // saves anything.
    const std::string name(answer ? trim_white_space(*answer) : std::string_view());
    if (name.empty()) return;
    std::vector<std::string> keys;
    for (const auto& definition : analysis_set_.definitions()) keys.push_back(definition.key());
    ensure_data_directories();
    SignalSetStore(app_locations().signal_sets_path).save(loaded_from_, name, keys);
    context_.set_status(context_.text("signal_set_saved", {{"name", name}, {"count", keys.size()}}));
}

// Puts the stored signals into the analysis set without clearing it first, so signals already
// chosen stay. Keys that the current definitions lack are counted, not treated as an error: of 5
// keys with 2 missing, the status reports 3 loaded and 2 missing.
void AnalysisModel::load_signal_set(const std::string& name) {
    if (loaded_from_.empty()) return;
    const auto keys = SignalSetStore(app_locations().signal_sets_path).keys(loaded_from_, name);
    if (!keys) return;
    // The pointers refer into definitions_, which must not change while the map is in use. Where
    // two definitions share a key, emplace keeps the first.
    std::unordered_map<std::string, const SignalDefinition*> by_key;
    for (const auto& definition : definitions_) by_key.emplace(definition.key(), &definition);
    std::size_t missing = 0;
    for (const auto& key : *keys) {
        const auto found = by_key.find(key);
        if (found == by_key.end())
            ++missing;
        else
            analysis_set_.put(*found->second);
    }
    show_analysis_set();
    context_.set_status(missing == 0
                            ? context_.text("signal_set_loaded", {{"name", name}, {"count", keys->size()}})
                            : context_.text("signal_set_partly_loaded",
                                            {{"name", name}, {"count", keys->size() - missing}, {"missing", missing}}));
}

// Errors are caught here, so a state that cannot be written does not interrupt the action that
// asked for the save. Each failure is logged, but the status line tells only the first of a row; a
// save that succeeds resets this.
void AnalysisModel::save_state() {
    try {
        tolvane::app::save_state(log_path(), definition_path_, report_directory_, channel_, context_.language(),
                                 time_range_, channel_definition_paths_, log_paths_);
        state_save_failed_ = false;
    } catch (const std::exception& error) {
        log_error("无法保存窗口状态：" + app_state_path, error);
        if (!state_save_failed_)  // once, not at every change
            context_.set_status(context_.failure_message(error, "state_save_failure"));
        state_save_failed_ = true;
    }
}

}  // namespace tolvane::app
