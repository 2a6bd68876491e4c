#include "app/window/desktop_entry.hpp"

#include <QApplication>
#include <QWidget>
#include <exception>
#include <optional>
#include <string>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/platform/close_request.hpp"
#include "app/window/dialogs.hpp"
#include "app/window/palette.hpp"
#include "app/window/ruzede_app.hpp"
#include "app/window/startup_steps.hpp"
#include "common/errors.hpp"
#include "common/platform/dpi.hpp"

namespace tolvane::app {

int run_desktop(int& argc, char** argv, Dialogs& dialogs) {
    const std::string failed_title = std::string(APP_DISPLAY_NAME) + " 启动失败";
    std::optional<QApplication> own_application;
    auto ensure_application = [&] {
        if (!QApplication::instance()) own_application.emplace(argc, argv);
    };

    initialize_app_data();
    try {
        ensure_data_directories();
    } catch (const std::exception& error) {
        ensure_application();
        dialogs.show_error(nullptr, failed_title, "无法创建应用数据目录：\n" + failure_text(error));
        return 1;
    }
    platform::enable_windows_dpi();  // before the first window exists

    ensure_application();
    try {
        configure_logging(LOG_PATH);
        QWidget root;
        configure_tk_scaling(&root);
        configure_window_icon(&root);
        RuzedeApp app(&root, dialogs);
        const platform::CloseRequestWindow close_request([&root] { root.close(); });  // the installer's request
        root.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        log_error(failed_title, error);
        dialogs.show_error(nullptr, failed_title, "请查看错误日志：" + LOG_PATH);
        return 1;
    }
}

}  // namespace tolvane::app
