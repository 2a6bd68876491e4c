/*
 * Swaps the application's translators for Qt's own texts when a language is chosen: one loaded
 * from a qtbase_ file and, asked before it, one that answers through find_qt_text. Both are held
 * in a function-local static, so a later call can take out what an earlier one put in. English
 * needs neither, so the call ends once the old pair is gone and the default locale is set.
 */
#include "app/window/qt_translations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "i18n/qt_text.hpp"

namespace tolvane::app {
namespace {

QString qt_locale(Language language) {
    switch (language) {
        case Language::zh_cn: return "zh_CN";
        case Language::ja: return "ja";
        case Language::ko: return "ko";
        case Language::en: break;
    }
    return "en_US";
}

// The texts of Qt's that its translation for the language lacks.
class MissingQtTexts : public QTranslator {
public:
    explicit MissingQtTexts(Language language) : language_(language) {}

    // A null QString means "not translated here": Qt then asks the translator installed before
    // this one, the qtbase file's.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (!context || !source) return {};
        const auto text = find_qt_text(language_, context, source);
        return text ? QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())) : QString();
    }
    // No file is loaded into this translator, so the base class would report it as empty, and
    // installTranslator sends no language change for an empty one.
    bool isEmpty() const override { return false; }

private:
    Language language_;
};

struct Installed {
    std::unique_ptr<QTranslator> qt_texts;
    std::unique_ptr<QTranslator> missing_texts;
};

Installed& installed() {
    static Installed translators;
    return translators;
}

// Takes the translator out of Qt's list before deleting it; an empty pointer is left alone.
void remove(std::unique_ptr<QTranslator>& translator) {
    if (!translator) return;
    QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

}  // namespace

void install_qt_translations(Language language) {
    Installed& current = installed();
    remove(current.missing_texts);
    remove(current.qt_texts);
    QLocale::setDefault(QLocale(qt_locale(language)));
    if (language == Language::en) return;
    auto translator = std::make_unique<QTranslator>();
    // For Language::ja this is "qtbase_ja". If neither folder has it, the unused translator is
    // freed on return and qt_texts stays empty.
    const QString name = "qtbase_" + qt_locale(language);
    // Beside the program first, as installed: a static Qt's own folder is a path on the machine
    // that built it.
    if (translator->load(name, QCoreApplication::applicationDirPath() + "/translations") ||
        translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        current.qt_texts = std::move(translator);
    }
    // Installed last, so asked first.
    current.missing_texts = std::make_unique<MissingQtTexts>(language);
    QCoreApplication::installTranslator(current.missing_texts.get());
}

}  // namespace tolvane::app
