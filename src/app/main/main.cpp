// The desktop entry: data folders, logging, then the main window and its event loop.
#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/window/palette.hpp"
#include "app/window/ruzede_app.hpp"
#include "app/window/startup_steps.hpp"
#include "common/errors.hpp"
#include "common/platform/dpi.hpp"

namespace {

QString startup_failed_title() {
    return QString::fromStdString(std::string(tolvane::app::APP_DISPLAY_NAME) + " 启动失败");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tolvane;
    using namespace tolvane::app;
    initialize_app_data();
    try {
        ensure_data_directories();
    } catch (const std::exception& error) {
        QApplication application(argc, argv);
        QMessageBox::critical(nullptr, startup_failed_title(),
                              QString::fromStdString("无法创建应用数据目录：\n" + failure_text(error)));
        return 1;
    }
    platform::enable_windows_dpi();

    QApplication application(argc, argv);
    int status = 0;
    try {
        configure_logging(LOG_PATH);
        QWidget root;
        configure_tk_scaling(&root);
        configure_window_icon(&root);
        QtDialogs dialogs;
        RuzedeApp app(&root, dialogs);
        root.show();
        status = application.exec();
    } catch (const std::exception& error) {
        log_error(startup_failed_title().toStdString(), error);
        QMessageBox::critical(nullptr, startup_failed_title(), QString::fromStdString("请查看错误日志：" + LOG_PATH));
        status = 1;
    }
    // A report or conversion worker may still run: end the process without running the
    // static destructors under its feet. Its output is only ever moved into place whole.
    std::fflush(nullptr);
    std::quick_exit(status);
}
