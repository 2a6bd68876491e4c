// Qt's own buttons and dialogs speak the window's language.
#include <QCoreApplication>

#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

class QtTranslationsTest : public WindowTest {
protected:
    void SetUp() override { start(); }
};

TEST_F(QtTranslationsTest, QtsStandardButtonsFollowEveryLanguageSwitch) {
    // Language as the list shows it, then Qt's "Yes" button in it.
    const std::vector<std::pair<std::string, std::string>> languages{
        {"English", "&Yes"}, {"日本語", "はい(&Y)"}, {"한국어", "예(&Y)"}, {"简体中文", "是(&Y)"}, {"English", "&Yes"}};
    for (const auto& [language, yes] : languages) {
        SCOPED_TRACE(language);
        model().choose_language(language);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(), yes);
    }
}

}  // namespace
}  // namespace tolvane::app::test
