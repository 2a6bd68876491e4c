/*
 * Keeps at most one Qt translator installed and swaps it when the language changes. The old one is
 * removed first, so a language without a mapping, or a file found in neither folder, leaves Qt's
 * texts untranslated. The translator lives in a function-local static because Qt stores only a
 * pointer to it.
 */
#include "app/window/qt_translations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace tolvane::app {
namespace {

QString qt_locale(std::string_view language) {
    if (language == "zh-CN") return "zh_CN";
    if (language == "ja") return "ja";
    if (language == "ko") return "ko";
    return {};
}

std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

void install_qt_translations(std::string_view language) {
    auto& current = installed();
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    const QString locale = qt_locale(language);
    if (locale.isEmpty()) return;
    auto translator = std::make_unique<QTranslator>();
    // "zh-CN" leads to "qtbase_zh_CN"; load() tries the .qm suffix itself.
    const QString name = "qtbase_" + locale;
    // Beside the program first, as installed: a static Qt's own folder is a path on the machine
    // that built it.
    if (translator->load(name, QCoreApplication::applicationDirPath() + "/translations") ||
        translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        current = std::move(translator);
    }
}

}  // namespace tolvane::app
