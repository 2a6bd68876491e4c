/*
 * Serves a three-column table of signals from one of two sources: positions into a signal index,
 * or a plain list of definitions. Only pointers to the caller's objects are kept, so these must
 * outlive their use here. Each show method clears the other source's pointers inside a model
 * reset, and rowCount and definition_at rely on that to tell which source is in use.
 */
#include "app/window/signal_list_model.hpp"

#include "app/core/signal_index.hpp"

namespace tolvane::app {

SignalListModel::SignalListModel(QObject* parent) : QAbstractTableModel(parent) {}

void SignalListModel::set_headings(const QStringList& headings) {
    headings_ = headings;
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

// The view learns of new rows through the reset, so call this again after `visible` changes, even
// if it is the same vector.
void SignalListModel::show_index(const SignalIndex& index, const std::vector<std::size_t>& visible) {
    beginResetModel();
    index_ = &index;
    visible_ = &visible;
    definitions_ = nullptr;
    endResetModel();
}

void SignalListModel::show_definitions(const SignalDefinitions& definitions) {
    beginResetModel();
    definitions_ = &definitions;
    index_ = nullptr;
    visible_ = nullptr;
    endResetModel();
}

int SignalListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no child rows.
    if (parent.isValid()) return 0;
    if (definitions_) return static_cast<int>(definitions_->size());
    return visible_ ? static_cast<int>(visible_->size()) : 0;
}

int SignalListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

const SignalDefinition* SignalListModel::definition_at(int row) const {
    // This check also covers the time before a source is set: rowCount is then 0, so no row gets
    // as far as the pointers below.
    if (row < 0 || row >= rowCount()) return nullptr;
    if (definitions_) return &(*definitions_)[static_cast<std::size_t>(row)];
    return &index_->definition((*visible_)[static_cast<std::size_t>(row)]);
}

QVariant SignalListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const SignalDefinition* definition = definition_at(index.row());
    if (!definition) return {};
    switch (index.column()) {
        case 0: return QString::fromStdString(signal_row(*definition).signal);  // with a channel's own file's channel
        case 1: return QString::fromStdString(definition->message_name);
        default: return QString::fromStdString(signal_row(*definition).can_id);
    }
}

QVariant SignalListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Until set_headings is called the list is empty, and every section gets an empty value.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headings_.size())
        return {};
    return headings_[section];
}

}  // namespace tolvane::app
