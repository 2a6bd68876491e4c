// Pictures of the real window for the documentation: for each language, the examples'
// definitions and log, a few collected signals and a finished report job, grabbed as PNG.
// Usage: tolvane-window-screenshots OUTPUT_FOLDER (run under a display, e.g. xvfb-run).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <cstdio>
#include <string>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/window/dialogs.hpp"
#include "app/window/ruzede_app.hpp"
#include "app/window/startup_steps.hpp"
#include "i18n/language.hpp"

namespace {

using namespace tolvane;
using namespace tolvane::app;

// Answers the report's save dialog with a fixed path and opens nothing.
class ShotDialogs : public QtDialogs {
public:
    std::string report_path;
    std::optional<std::string> save_file(QWidget*, const SaveRequest&) override { return report_path; }
    void open_with_default_application(const std::string&) override {}
};

void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool wait_for_job(RuzedeApp& app) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (app.analyze_button && app.analyze_button->isEnabled()) return app.progress_completed;
    }
    return false;
}

void select_rows(QTreeWidget* tree, std::initializer_list<int> rows) {
    for (int row : rows)
        if (row < tree->topLevelItemCount()) tree->topLevelItem(row)->setSelected(true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(output);
    QDir::setCurrent(TOLVANE_SOURCE_ROOT);  // the entries show the examples' short paths
    initialize_app_data();
    ensure_data_directories();
    configure_logging(LOG_PATH);

    QApplication application(argc, argv);
    QWidget root;
    configure_tk_scaling(&root);
    configure_window_icon(&root);
    ShotDialogs dialogs;
    RuzedeApp app(&root, dialogs);
    root.show();
    settle(300);

    const std::string examples = "examples/";
    app.definition_path.set(examples + "demo.dbc");
    app._load_definition(examples + "demo.dbc");
    app.log_path.set(examples + "demo.asc");

    int failures = 0;
    for (const auto& option : LANGUAGE_OPTIONS) {
        app.language_name.set(std::string(option.display_name));
        app.selected_signals.clear();
        app._refresh_selection_tree();
        select_rows(app.signal_tree, {2, 5, 9, 14, 17});
        app._add_selected_signal();
        app.signal_tree->clearSelection();
        select_rows(app.signal_tree, {5});
        dialogs.report_path =
            (output + "/window_report_" + QString::fromUtf8(option.code.data(), option.code.size()) + ".html")
                .toStdString();
        app._generate_report();
        if (!wait_for_job(app)) {
            std::fprintf(stderr, "report job failed in %s: %s\n", std::string(option.code).c_str(),
                         app.status_text.get().c_str());
            ++failures;
        }
        settle(300);
        const QString name = output + "/window_" + QString::fromUtf8(option.code.data(), option.code.size()) + ".png";
        const QPixmap picture = root.grab();
        if (!picture.save(name)) ++failures;
        std::printf("%s\n", name.toLocal8Bit().constData());
        if (option.code == "en")  // the README's picture
            picture.scaledToWidth(960, Qt::SmoothTransformation).save(output + "/window_en_small.png");
    }
    return failures == 0 ? 0 : 1;
}
