// Wrapped labels never leave a single character alone on their last line: in Japanese and
// Chinese, where Qt may break between any two characters, a hint that wraps "…します" into
// "…しま" and "す" reads as a mistake. Checked from the window's minimum size to a large one.
#include <QApplication>
#include <QLabel>
#include <QTextLayout>
#include <QTextOption>
#include <string>
#include <vector>

#include "i18n/language.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

// Letters of a line, without white space and punctuation (which may stand beside a letter).
int letters_of(const QString& line) {
    int letters = 0;
    for (const QChar c : line)
        if (!c.isSpace() && !c.isPunct() && !c.isSymbol()) ++letters;
    return letters;
}

// The lines the label's text wraps into at its present width, as the label lays them out.
std::vector<QString> wrapped_lines(const QLabel& label) {
    const QString text = label.text();
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int width = label.contentsRect().width() - 2 * std::max(label.margin(), 0);
    std::vector<QString> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

TEST_F(WindowTest, NoWrappedLabelEndsWithALoneCharacter) {
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();  // the window maximises itself once idle: undone here
    window->setWindowState(Qt::WindowNoState);
    model().analysis().drop_files({example_path("demo.dbc")});
    model().analysis().drop_files({example_path("demo.asc")});
    model().analysis().add_signals({0, 1, 2});
    for (const auto& option : kLanguageOptions) {
        model().choose_language(std::string(option.display_name));
        for (int width = 1024; width <= 1600; width += 16) {
            for (const int height : {640, 1000}) {
                window->resize(width, height);
                QApplication::processEvents();
                for (const QLabel* label : window->findChildren<QLabel*>()) {
                    if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty()) continue;
                    const std::vector<QString> lines = wrapped_lines(*label);
                    if (lines.size() < 2) continue;
                    EXPECT_GT(letters_of(lines.back()), 1)
                        << option.code << " at " << width << "x" << height << ": " << label->objectName().toStdString()
                        << " \"" << label->text().toStdString() << "\" ends in \"" << lines.back().toStdString()
                        << "\"";
                }
            }
        }
    }
}

}  // namespace
}  // namespace tolvane::app::test
