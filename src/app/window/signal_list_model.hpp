#pragma once
// The rows of the signal index or of the analysis set for a list view: three columns
// (signal, message, CAN ID) read straight from the window model's own records, so a list
// of 25,000 signals is replaced in one step instead of being built item by item.
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "definitions/signal_definition.hpp"

namespace tolvane::app {

class SignalIndex;

class SignalListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SignalListModel(QObject* parent = nullptr);

    void set_headings(const QStringList& headings);
    // The index rows at `visible` (both live in the window model, which outlives this list).
    void show_index(const SignalIndex& index, const std::vector<std::size_t>& visible);
    void show_definitions(const SignalDefinitions& definitions);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const SignalDefinition* definition_at(int row) const;

    QStringList headings_;
    const SignalIndex* index_ = nullptr;
    const std::vector<std::size_t>* visible_ = nullptr;
    const SignalDefinitions* definitions_ = nullptr;
};

}  // namespace tolvane::app
