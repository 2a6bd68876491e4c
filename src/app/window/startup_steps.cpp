/*
 * Sets the application's font scale, its look and its icon. The scale is kept as a property of the
 * QApplication, so configure_tk_scaling has to run before apply_window_look for the measured value
 * to reach the style sheet.
 */
#include "app/window/startup_steps.hpp"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QScreen>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

#include "app/core/app_log.hpp"
#include "app/core/file_paths.hpp"
#include "app/core/resources.hpp"
#include "app/window/palette.hpp"
#include "app/window/style_sheet.hpp"
#include "common/platform/dpi.hpp"

namespace tolvane::app {
namespace {
constexpr const char* kScaleProperty = "tolvane_pixels_per_point";
}

void configure_tk_scaling(QWidget* root) {
    const double pixels_per_inch = root->logicalDpiY();
    qApp->setProperty(kScaleProperty, platform::gui_scale_factor(pixels_per_inch));
}

// Also works without a QApplication. The fallback of 96 / 72 is about 1.33 pixels per point, which
// makes 12-point text 16 pixels high.
double window_scale_factor() {
    const QVariant factor = qApp ? qApp->property(kScaleProperty) : QVariant();
    return factor.isValid() ? factor.toDouble() : 96.0 / 72.0;
}

void apply_window_look() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    qApp->setStyleSheet(build_style_sheet(window_scale_factor()));
}

void configure_window_icon(QWidget* root) {
    const std::string path = get_asset_path(kAppIconFile);
    if (!is_regular_file(path)) return;
    const QString file = QString::fromStdString(path);
    QImageReader reader(file);
    const QIcon icon(file);
    // A QIcon made from an unreadable file is still an object and reports no error, so the reader
    // and the list of sizes are both asked before the icon is used.
    if (!reader.canRead() || icon.availableSizes().isEmpty()) {
        log_warning("无法加载窗口图标：" + path);
        return;
    }
    root->setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
}

}  // namespace tolvane::app
