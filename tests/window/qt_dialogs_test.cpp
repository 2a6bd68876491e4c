// The real message boxes: texts from outside are shown as plain text, never as markup, a text
// too long for a box goes into a scrolling view that fits the screen, and a close request ends
// every dialog.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/window/qt_translations.hpp"
#include "app/window/window_dialogs.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

// Runs `inspect` on the modal dialog once it is open, then closes it with its first button.
void when_open(const std::function<void(QWidget*)>& inspect) {
    // A modal dialog blocks its caller, so the timer has to be set before the dialog opens; it
    // fires in the dialog's own event loop. `inspect` is copied because when_open returns before
    // that, while the variables it captures by reference must live until the dialog closes.
    QTimer::singleShot(50, [inspect] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        // A failed ASSERT inside `inspect` leaves only `inspect`, so the dialog is still closed
        // below.
        inspect(dialog);
        // A long text opens a dialog that is no QMessageBox; its button is then found through the
        // button box.
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) return box->buttons().front()->click();
        dialog->findChild<QDialogButtonBox*>()->buttons().front()->click();
    });
}

TEST(QtDialogs, MessagesAndQuestionsShowTheirTextAsPlainText) {
    QtDialogs dialogs;
    const std::string markup = "<b>Fixes</b> <a href='x'>link</a>";
    for (const auto kind : {MessageKind::info, MessageKind::warning, MessageKind::error}) {
        // Starts as AutoText, so the check for PlainText also fails if the box was never
        // inspected.
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        when_open([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            format = box->textFormat();
            shown = box->text();
            EXPECT_GE(box->minimumWidth(), QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()))
                << "room for the whole title";
        });
        dialogs.show_message(nullptr, kind, "A long title that must not be cut off by a narrow box", markup);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(shown.toStdString(), markup);
    }
    Qt::TextFormat format = Qt::AutoText;
    when_open([&](QWidget* dialog) { format = qobject_cast<QMessageBox*>(dialog)->textFormat(); });
    dialogs.ask_yes_no(nullptr, "Update", markup);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(QtDialogs, ALongTextGoesIntoAScrollingViewThatFitsTheScreen) {
    QtDialogs dialogs;
    std::string text;
    // 200 lines, each with its line break, are enough to leave the plain message box.
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " of a very long failure text\n";
    QString shown;
    QSize size;
    when_open([&](QWidget* dialog) {
        auto* view = dialog->findChild<QPlainTextEdit*>();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isReadOnly());
        shown = view->toPlainText();
        // The size is read while the dialog is open, after its layout has been applied.
        size = dialog->size();
    });
    dialogs.show_message(nullptr, MessageKind::error, "Failure", text);
    EXPECT_EQ(shown.toStdString(), text);
    // The available geometry leaves out areas such as a taskbar, so it is stricter than the screen
    // size.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(size.width(), room.width());
    EXPECT_LE(size.height(), room.height());
}

TEST_F(WindowTest, EnterPressesTheFocusedButton) {
    start();
    window->show();
    window->activateWindow();
    // Focus needs an active window, so the test stops here without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* generate = widget("generate_button");
    generate->setFocus();
    QTest::keyClick(generate, Qt::Key_Return);
    ASSERT_EQ(dialogs.calls_of("warning").size(), 1u) << "the checks ran";
    EXPECT_EQ(dialogs.calls_of("warning")[0].title, translate("zh-CN", "missing_log"));
    // Key_Enter is the keypad's key and Key_Return the main one, so both are covered. keyClick
    // sends the key straight to the given widget, which therefore needs no setFocus.
    QTest::keyClick(widget("update_button"), Qt::Key_Enter);
    EXPECT_EQ(status(), translate("zh-CN", "checking_updates")) << "the manual check started";
}

TEST_F(WindowTest, TheKeyboardFocusStartsInTheSearchNotOnADropDown) {
    start();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // hasFocus is true only in the active window, hence the wait above.
    EXPECT_TRUE(widget<QLineEdit>("search_entry")->hasFocus());
    EXPECT_FALSE(widget<QComboBox>("language_combo")->hasFocus());
}

// The parts of a recording are chosen together: the dialog takes several existing files and
// hands back each of them, in the system's separators.
TEST(QtDialogs, TheDialogOfSeveralFilesHandsBackEveryFileChosen) {
    const TempDir folder;
    const std::string a = folder.write("a.asc", "x");
    const std::string b = folder.write("b.blf", "y");
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QTimer poll;  // until the dialog is open
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        mode = dialog->fileMode();
        dialog->setDirectory(QString::fromStdString(folder.path()));
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");  // where a user types the names
        if (!name) {
            ADD_FAILURE() << "no file name entry";
            return static_cast<QDialog*>(dialog)->reject();
        }
        name->setText("\"a.asc\" \"b.blf\"");
        static_cast<QDialog*>(dialog)->accept();    // as its Open button does
        if (dialog->isVisible()) dialog->reject();  // a selection it refused ends the test, not the run
    });
    poll.start(20);
    std::vector<std::string> chosen = QtDialogs().open_files(nullptr, {"Open", {{"CAN log", "*.asc *.blf"}}});
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    std::ranges::sort(chosen);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_TRUE(same_path(chosen[0], a)) << chosen[0];
    EXPECT_TRUE(same_path(chosen[1], b)) << chosen[1];
}

// A close request while a dialog is open: the dialog ends as cancelled, and every later
// question is answered so without a dialog being shown.
TEST(QtDialogs, CancelAllEndsTheOpenDialogAndAnswersEveryLaterQuestion) {
    const TempDir folder;
    const std::string existing = folder.write("report.html", "x");
    struct Case {
        const char* name;
        std::function<bool(QtDialogs&)> cancelled;  // opens the dialog; true when it ended as cancelled
    };
    const std::vector<Case> cases{
        {"open",
         [](QtDialogs& d) {
             return !d.open_file(nullptr, {"Open", {{"CAN log", "*.asc *.blf"}}});
         }},
        {"open several",
         [](QtDialogs& d) {
             return d.open_files(nullptr, {"Open", {{"CAN log", "*.asc *.blf"}}}).empty();
         }},
        {"save existing",
         [&](QtDialogs& d) {
             return !d.save_file(nullptr, {"Save", folder.path(), "report.html", ".html", {}});
         }},
        {"save new",
         [&](QtDialogs& d) {
             return !d.save_file(nullptr, {"Save", folder.path(), "new.html", ".html", {}});
         }},
        {"overwrite", [&](QtDialogs& d) { return !d.ask_overwrite(nullptr, existing); }},
        {"question", [](QtDialogs& d) { return !d.ask_yes_no(nullptr, "Update", "Install now?"); }},
        {"message",
         [](QtDialogs& d) {
             d.show_message(nullptr, MessageKind::error, "Failed", "Unable to open the report");
             return true;
         }},
        {"long message",
         [](QtDialogs& d) {
             d.show_message(nullptr, MessageKind::info, "Notes", std::string(5000, 'x'));
             return true;
         }},
    };
    for (const Case& c : cases) {
        QtDialogs dialogs;
        bool was_open = false;
        QTimer::singleShot(100, [&] {
            was_open = QApplication::activeModalWidget() != nullptr;
            dialogs.cancel_all();
        });
        EXPECT_TRUE(c.cancelled(dialogs)) << c.name;
        EXPECT_TRUE(was_open) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
        // Nothing is shown any more: a dialog would block this test.
        for (const Case& later : cases) EXPECT_TRUE(later.cancelled(dialogs)) << c.name << ", then " << later.name;
    }
}

// Qt's file dialog lists a folder's type and every date in the window's language, where Qt's own
// translations leave "Folder" in English and the dates follow the system's format.
TEST(QtDialogs, TheFileListSaysFolderAndTheDatesInTheWindowsLanguage) {
    const TempDir folder;
    std::filesystem::create_directory(folder.file("runs"));
    const struct {
        Language language;
        const char* locale;
        QString folder_type;
    } cases[] = {
        {Language::zh_cn, "zh_CN", "文件夹"},
        {Language::ja, "ja", "フォルダー"},
        {Language::ko, "ko", "폴더"},
        // Qt names a folder's type as the system's own file manager does.
        {Language::en, "en_US", QSysInfo::kernelType() == "winnt" ? "File Folder" : "Folder"},
    };
    for (const auto& c : cases) {
        install_qt_translations(c.language);
        QtDialogs dialogs;
        QString type, date;
        QTimer::singleShot(50, [&] {
            auto* view = QApplication::activeModalWidget()->findChild<QTreeView*>("treeView");
            QElapsedTimer waited;
            waited.start();
            QModelIndex row;
            while (!row.isValid() && waited.elapsed() < 10000) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                const QAbstractItemModel* model = view->model();
                for (int i = 0; i < model->rowCount(view->rootIndex()); ++i)
                    if (model->index(i, 0, view->rootIndex()).data().toString() == "runs")
                        row = model->index(i, 0, view->rootIndex());
            }
            if (row.isValid()) {
                type = row.siblingAtColumn(2).data().toString();
                date = row.siblingAtColumn(3).data().toString();
            }
            dialogs.cancel_all();
        });
        dialogs.save_file(nullptr, {"Save", folder.path(), "report.html", ".html", {}});
        const QDateTime modified = QFileInfo(QString::fromStdString(folder.file("runs"))).lastModified();
        EXPECT_EQ(type, c.folder_type) << c.locale;
        EXPECT_EQ(date, QLocale(c.locale).toString(modified, QLocale::ShortFormat)) << c.locale;
    }
    install_qt_translations(Language::en);
}

}  // namespace
}  // namespace tolvane::app::test
