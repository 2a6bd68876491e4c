// The real message boxes show their texts as plain text: a manifest's version or a file's
// content in a message never renders as markup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "app/window/dialogs.hpp"

namespace tolvane::app {
namespace {

struct Shown {
    Qt::TextFormat format = Qt::AutoText;
    QString text;
};

// Runs `show`, reading the box that it opens and closing it with its default button.
template <typename Show>
Shown shown_by(Show show) {
    Shown seen;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen.format = box->textFormat();
        seen.text = box->text();
        box->done(QMessageBox::No);
    });
    show();
    return seen;
}

TEST(QtMessageBoxes, ShowTheirTextAsPlainText) {
    QtDialogs dialogs;
    const std::string markup = "无效版本号：<h1 style='color:red'>重要通知</h1><a href='https://x.example'>点此</a><img src='/etc/x.png'>";
    const Shown seen[] = {
        shown_by([&] { dialogs.show_error(nullptr, "Error", markup); }),
        shown_by([&] { dialogs.show_info(nullptr, "Info", markup); }),
        shown_by([&] { dialogs.show_warning(nullptr, "Warning", markup); }),
        shown_by([&] { dialogs.ask_yes_no(nullptr, "Question", markup); }),
    };
    for (const auto& box : seen) {
        EXPECT_EQ(box.format, Qt::PlainText);
        EXPECT_EQ(box.text.toStdString(), markup);
    }
}

}  // namespace
}  // namespace tolvane::app
