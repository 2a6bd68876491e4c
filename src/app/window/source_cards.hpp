#pragma once
// The two source cards: the definition file, and the log with its channel and conversion.
#include <QFrame>

#include "app/window/card_parts.hpp"

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tolvane::app {

class DefinitionCard : public QFrame {
    Q_OBJECT

public:
    DefinitionCard(MainWindowModel& model, QWidget* parent);

    void retranslate();
    void show_path(const std::string& path);

private:
    MainWindowModel& model_;
    CardTexts texts_;
    QLineEdit* entry_;
    QComboBox* targets_;  // the channel the next import is for
};

class LogCard : public QFrame {
    Q_OBJECT

public:
    LogCard(MainWindowModel& model, QWidget* parent);

    void retranslate();
    void show_path(const std::string& path);
    void show_channel(const std::string& channel);
    void show_time_range(const TimeRange& range);
    void show_convert_enabled(bool enabled);

private:
    MainWindowModel& model_;
    CardTexts texts_;
    QLineEdit* entry_;
    QComboBox* channels_;
    QLineEdit* time_start_;
    QLineEdit* time_end_;
    QPushButton* convert_button_;
};

}  // namespace tolvane::app
