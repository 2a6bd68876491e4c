#pragma once
// The two source cards: the definition file, and the log (one file or the parts of one
// recording) with its channel, time range and conversion.
#include <QFrame>

#include "app/core/channel_choice.hpp"
#include "app/window/card_parts.hpp"

class QComboBox;
class QHBoxLayout;
class QLabel;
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
    // The entry shows the first part; "+N more" beside it, with every part in its tooltip.
    void show_paths(const std::vector<std::string>& paths);
    void show_channel(ChannelChoice channel);
    void show_time_range(const TimeRange& range);
    void show_convert_enabled(bool enabled);

private:
    MainWindowModel& model_;
    CardTexts texts_;
    void show_parts();

    QLineEdit* entry_;
    QWidget* parts_box_;  // the badge with its gap, hidden for one log
    QLabel* parts_badge_;
    std::vector<std::string> paths_;
    QComboBox* channels_;
    QLineEdit* time_start_;
    QLineEdit* time_end_;
    QPushButton* convert_button_;
};

}  // namespace tolvane::app
