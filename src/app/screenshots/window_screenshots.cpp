// Pictures of the real window for the documentation: for each language, the examples'
// definitions and log, a few collected signals and a finished report job, grabbed as PNG
// at the window's minimum size and at a large one: window_{language}_{width}x{height}.png.
// Usage: tolvane-window-screenshots OUTPUT_FOLDER [LOG ...] (run under a display, e.g. xvfb-run);
// the logs given, the parts of one recording, are the log instead of the examples' one.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/window/main_window.hpp"
#include "app/window/startup_steps.hpp"
#include "app/window/window_dialogs.hpp"
#include "i18n/language.hpp"

namespace {

using namespace tolvane;
using namespace tolvane::app;

// Answers the report's save dialog with a fixed path and opens nothing.
class ShotDialogs : public QtDialogs {
public:
    // Has to be set before each report job, since `save_file` returns whatever stands here.
    std::string report_path;
    std::optional<std::string> save_file(QWidget*, const SaveRequest&) override { return report_path; }
    // Agrees to overwriting, so a repeated run into the same folder needs nobody to answer.
    bool ask_overwrite(QWidget*, const std::string&) override { return true; }
    void open_with_default_application(const std::string&, const std::stop_token&) override {}
};

// Keeps handling events for the given time. A plain sleep would leave layout, repaint and queued
// calls waiting, and the picture would show an old state.
void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool wait_for_job(const MainWindowModel& model) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (model.jobs().running() == JobKind::none) return model.jobs().progress_completed();
    }
    return false;
}

// Shows `rows` of the signal index as chosen, as a user's clicks would.
void select_rows(QWidget& window, std::initializer_list<int> rows) {
    // Found by object name, so a rename in the window's layout has to be repeated here.
    auto* list = window.findChild<QTreeView*>("signal_list");
    // `Select` adds to the selection, so the rows of the picture before must be cleared first.
    list->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [LOG ...]\n", argv[0]);
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(output);
    std::vector<std::string> logs;
    for (int i = 2; i < argc; ++i) logs.push_back(QDir(QString::fromLocal8Bit(argv[i])).absolutePath().toStdString());
    QDir::setCurrent(TOLVANE_SOURCE_ROOT);  // the entries show the examples' short paths
    initialize_app_data();
    ensure_data_directories();
    configure_logging(app_log_path);

    QApplication application(argc, argv);
    ShotDialogs dialogs;
    MainWindow window(dialogs);
    configure_tk_scaling(&window);
    configure_window_icon(&window);
    window.start();
    window.show();
    settle(300);
    MainWindowModel& model = window.model();

    const std::string examples = "examples/";
    model.analysis().drop_files({examples + "demo.dbc"});
    if (logs.empty()) {
        model.analysis().type_log_path(examples + "demo.asc");
        window.findChild<QLineEdit*>("log_entry")->setText(QString::fromStdString(examples + "demo.asc"));
    } else {
        model.analysis().drop_files(logs);
    }

    int failures = 0;
    for (const auto& option : kLanguageOptions) {
        model.choose_language(std::string(option.display_name));
        model.analysis().remove_signals({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        model.analysis().add_signals({2, 5, 9, 14, 17});
        select_rows(window, {5});
        dialogs.report_path =
            (output + "/window_report_" + QString::fromUtf8(option.code.data(), option.code.size()) + ".html")
                .toStdString();
        model.report().generate_report();
        if (!wait_for_job(model)) {
            std::fprintf(stderr, "report job failed in %s: %s\n", std::string(option.code).c_str(),
                         model.context().status().c_str());
            ++failures;
        }
        for (const QSize size : {QSize(1024, 640), QSize(1600, 1000)}) {
            window.showNormal();
            window.resize(size);
            settle(300);
            const QString name = output + "/window_" + QString::fromUtf8(option.code.data(), option.code.size()) +
                                 QString("_%1x%2.png").arg(size.width()).arg(size.height());
            const QPixmap picture = window.grab();
            if (!picture.save(name)) ++failures;
            std::printf("%s\n", name.toLocal8Bit().constData());
            if (option.code == "en" && size.width() == 1600)  // the README's picture
                picture.scaledToWidth(960, Qt::SmoothTransformation).save(output + "/window_en_small.png");
        }
    }
    return failures == 0 ? 0 : 1;
}
