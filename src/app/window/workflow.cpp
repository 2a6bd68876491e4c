// The analysis workflow: choosing the log and the definitions, the signal index and the
// analysis set, and starting a report job.
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "app/core/app_data.hpp"
#include "app/core/saved_state.hpp"
#include "app/window/file_paths.hpp"
#include "app/window/report_path.hpp"
#include "app/window/report_worker.hpp"
#include "app/window/ruzede_app.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "definitions/load_definitions.hpp"

namespace tolvane::app {
namespace {

std::string lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// Gives 291 as "0x123", in upper case without padding. A 32-bit id has at most eight hex digits,
// so the buffer holds it with its terminator.
std::string hex_id(std::uint32_t id) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", id);
    return std::string("0x") + digits;
}

// The row id is stored in column 0 under Qt::UserRole, where row_id_of reads it back, so a lookup
// does not depend on the visible texts. The new item has no parent: the caller must give it to a
// tree or delete it.
QTreeWidgetItem* signal_row(const SignalDefinition& definition, const std::string& row_id) {
    auto* item =
        new QTreeWidgetItem({QString::fromStdString(definition.name), QString::fromStdString(definition.message_name),
                             QString::fromStdString(hex_id(definition.message_id))});
    item->setData(0, Qt::UserRole, QString::fromStdString(row_id));
    return item;
}

std::string row_id_of(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).toString().toStdString(); }

// The row ids of the selected rows, in list order.
std::vector<std::string> selected_row_ids(QTreeWidget* tree) {
    std::vector<std::string> ids;
    if (!tree) return ids;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        if (tree->topLevelItem(row)->isSelected()) ids.push_back(row_id_of(tree->topLevelItem(row)));
    return ids;
}

}  // namespace

void RuzedeApp::_select_log() {
    const auto chosen = dialogs.open_file(
        root, _t("choose_log"), {},
        {{_t("ruzede"), "*.asc *.blf"}, {"Vector ASC", "*.asc"}, {"Vector BLF", "*.blf"}, {_t("all_files"), "*.*"}});
    if (chosen) _choose_log(*chosen);
}

// The path is set before the save because _save_current_state reads it from log_path. Whether it
// names a file is checked in _generate_report.
void RuzedeApp::_choose_log(const std::string& path) {
    log_path.set(path);
    _save_current_state();
    status_text.set(_t("log_ready", {{"name", file_name(path)}}));
}

void RuzedeApp::_select_definition() {
    const auto chosen =
        dialogs.open_file(root, _t("choose_definition"), {},
                          {{_t("definition_file"), "*.dbc *.xlsx"}, {"DBC", "*.dbc"}, {"Excel", "*.xlsx"}});
    if (!chosen) return;
    definition_path.set(*chosen);
    _load_definition(*chosen);
}

void RuzedeApp::_restore_definition() {
    if (is_regular_file(definition_path.get())) _load_definition(definition_path.get());
}

void RuzedeApp::_load_definition(const std::string& path) {
    SignalDefinitions loaded;
    try {
        loaded = load_definitions(path);
    } catch (const std::exception& error) {
        // After a failed load no old definitions remain to be searched or reported on: the library
        // list empties and _generate_report stops at its definitions check. The chosen signals are
        // kept, and the state is not saved on this path.
        definitions.clear();
        _refresh_signal_tree();
        dialogs.show_error(root, _t("definition_error"), failure_text(error));
        return;
    }
    definitions = std::move(loaded);
    // The chosen signals belong to the previous definitions, so they are dropped once the new ones
    // are in place, and both lists are rebuilt.
    selected_signals.clear();
    _refresh_signal_tree();
    _refresh_selection_tree();
    _save_current_state();
    status_text.set(_t("definition_indexed", {{"name", file_name(path)}, {"count", definitions.size()}}));
}

// Rebuilds the library list from definitions and search_text. visible_signals is rebuilt along
// with the rows, because _add_selected_signal uses it to find the definition behind a row id; the
// two must change together.
void RuzedeApp::_refresh_signal_tree() {
    if (signal_tree) signal_tree->clear();
    visible_signals.clear();

    std::string query = search_text.get();
    const auto first = query.find_first_not_of(" \t\r\n\f\v");
    // Trims the query: "  rpm " has its first letter at 2 and its last at 4, so 4 - 2 + 1 = 3
    // characters remain. A query of blanks alone becomes empty and filters nothing.
    query = first == std::string::npos ? "" : query.substr(first, query.find_last_not_of(" \t\r\n\f\v") - first + 1);
    query = lower(query);

    struct Sorted {
        std::string signal, message;
        const SignalDefinition* definition;
    };
    std::vector<Sorted> order;
    order.reserve(definitions.size());
    for (const auto& definition : definitions)
        order.push_back({lower(definition.name), lower(definition.message_name), &definition});
    // Signal name first, then message name; the stable sort keeps entries equal in both in the
    // order they have in definitions.
    std::ranges::stable_sort(order, [](const Sorted& a, const Sorted& b) {
        return std::tie(a.signal, a.message) < std::tie(b.signal, b.message);
    });

    QList<QTreeWidgetItem*> rows;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const SignalDefinition& definition = *order[i].definition;
        if (!query.empty()) {
            // One lower-case text holds the key, the message name and the hex id, so a search for
            // "0X1A" also finds the id 0x1A3.
            const std::string haystack =
                lower(definition.key() + " " + definition.message_name + " " + hex_id(definition.message_id));
            if (haystack.find(query) == std::string::npos) continue;
        }
        // The number is the place in the full sorted order, counted before filtering: if only the
        // first and third entries match, the ids are signal-0 and signal-2.
        const std::string row_id = "signal-" + std::to_string(i);
        visible_signals.emplace(row_id, definition);
        rows.push_back(signal_row(definition, row_id));
    }
    const auto shown = rows.size();
    // The tree takes ownership of the rows added to it. Without a tree they have no owner and are
    // deleted here, while visible_signals and the count are still brought up to date.
    if (signal_tree)
        signal_tree->addTopLevelItems(rows);
    else
        qDeleteAll(rows);
    library_count_text.set(
        _t("signal_count", {{"visible", static_cast<std::int64_t>(shown)}, {"total", definitions.size()}}));
}

void RuzedeApp::_add_selected_signal() {
    for (const auto& row_id : selected_row_ids(signal_tree)) {
        const auto it = visible_signals.find(row_id);
        if (it != visible_signals.end()) selected_signals.put(it->second);
    }
    _refresh_selection_tree();
}

void RuzedeApp::_remove_selected_signal() {
    // Rows in this tree carry the key from selected_signals as their id, unlike the numbered ids
    // of the library rows.
    for (const auto& key : selected_row_ids(selection_tree)) selected_signals.remove(key);
    _refresh_selection_tree();
}

void RuzedeApp::_refresh_selection_tree() {
    if (selection_tree) {
        selection_tree->clear();
        QList<QTreeWidgetItem*> rows;
        for (const auto& [key, definition] : selected_signals.entries()) rows.push_back(signal_row(definition, key));
        selection_tree->addTopLevelItems(rows);
    }
    selected_count_text.set(_t("selected_count", {{"count", selected_signals.size()}}));
}

// Stops at the first missing input with a warning, then asks for the destination, and only after
// that disables the button and starts the worker, so a cancelled dialog leaves the button usable.
void RuzedeApp::_generate_report() {
    if (!is_regular_file(log_path.get()))
        return dialogs.show_warning(root, _t("missing_log"), _t("missing_log_message"));
    if (definitions.empty())
        return dialogs.show_warning(root, _t("missing_definition"), _t("missing_definition_message"));
    if (selected_signals.empty()) return dialogs.show_warning(root, _t("missing_signal"), _t("missing_signal_message"));
    if (!is_can_channel(channel_number.get()))
        return dialogs.show_warning(root, _t("invalid_channel"), _t("invalid_channel_message"));

    const auto report_path = _select_report_path(log_path.get());
    if (!report_path) {
        status_text.set(_t("cancel_report"));
        return;
    }
    if (analyze_button) analyze_button->setEnabled(false);
    // std::stoi throws on text that is no number, so the is_can_channel check has to come before
    // it.
    const int channel = std::stoi(channel_number.get());
    status_text.set(_t("generating", {{"channel", channel}}));
    _set_processing_state(true);
    start_report_worker(
        ReportJob{log_path.get(), selected_signals.definitions(), definitions, *report_path, channel, language},
        analysis_events);
}

std::optional<std::string> RuzedeApp::_select_report_path(const std::string& log) {
    const std::string log_folder = parent_folder(log);
    const std::string preferred = report_directory.get().empty() ? log_folder : report_directory.get();
    SaveRequest request;
    request.title = _t("save_report");
    request.initial_directory = is_directory(preferred) ? preferred : log_folder;
    request.initial_name = _t("report_file", {{"name", name_without_extension(log)}});
    request.default_extension = ".html";
    request.file_types = {{_t("interactive_report"), "*.html"}, {_t("all_files"), "*.*"}};
    const auto answer = dialogs.save_file(root, request);
    if (!answer || answer->empty()) return std::nullopt;

    const std::string report_path = normalize_report_path(*answer);
    // The folder is remembered as soon as a path is chosen, before the report is written, so the
    // next save dialog starts there.
    report_directory.set(parent_folder(report_path));
    _save_current_state();
    return report_path;
}

void RuzedeApp::_save_current_state() {
    save_state(log_path.get(), definition_path.get(), report_directory.get(), channel_number.get(), language);
}

}  // namespace tolvane::app
