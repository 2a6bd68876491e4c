// Files dropped onto the window.
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "recording_parts.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

// Sends real Qt drag and drop events to the window and reads the result from the entries, the
// model, the status line and the saved state. sendEvent() returns after the event was handled, so
// the tests can check right after a drop without waiting.
class DropTest : public WindowTest {
protected:
    void SetUp() override { start(); }

    // Delivers a drop of `paths` to the window, as the desktop does.
    bool drop(const std::vector<std::string>& paths) {
        // Both events keep only a pointer to this object, so it has to outlive them.
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data.setUrls(urls);
        // A desktop delivers a drop only where the entering drag was accepted, so the enter event
        // goes first and a refusal there ends the drop. The result says whether the window took
        // the drop, not whether the files were of use.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }
};

TEST_F(DropTest, ADefinitionFileIsReadAsIfImported) {
    for (const std::string& source :
         {example_path("demo.dbc"), std::string(TOLVANE_TEST_DATA_DIR) + "/xlsx/table_basic.xlsx"}) {
        SCOPED_TRACE(source);
        const std::string name = file_name(source);
        // Written under its original name, because the extension selects the reader and the status
        // line shows the name.
        const std::string path = temp.write(name, read_text(source));
        ASSERT_TRUE(drop({path}));
        // Compared as paths and not as text, since the window may hold native separators where the
        // test has slashes.
        EXPECT_TRUE(same_path(widget<QLineEdit>("definition_entry")->text().toStdString(), path));
        EXPECT_TRUE(same_path(model().analysis().definition_path(), path)) << model().analysis().definition_path();
        // Without this, an import that found nothing would still match the status below, as the
        // expected count is taken from the model itself.
        ASSERT_FALSE(model().analysis().definitions().empty());
        EXPECT_EQ(status(),
                  "协议已索引 · " + name + " · " + std::to_string(model().analysis().definitions().size()) + " 条信号");
        EXPECT_NE(state_text().find("\"definition_path\": " + json_string(model().analysis().definition_path())),
                  std::string::npos);
    }
}

TEST_F(DropTest, ALogIsChosenAsIfBrowsed) {
    // One text log and one binary one. The second pass also shows that a newly dropped log
    // replaces the one before it.
    for (const std::string& source :
         {example_path("demo.asc"), std::string(TOLVANE_TEST_DATA_DIR) + "/blf/python_can_compressed.blf"}) {
        SCOPED_TRACE(source);
        const std::string name = file_name(source);
        const std::string path = temp.write(name, read_text(source));
        ASSERT_TRUE(drop({path}));
        EXPECT_TRUE(same_path(widget<QLineEdit>("log_entry")->text().toStdString(), path));
        EXPECT_TRUE(same_path(model().analysis().log_path(), path)) << model().analysis().log_path();
        EXPECT_EQ(status(), "日志已就绪 · " + file_name(path));
        EXPECT_NE(state_text().find("\"log_path\": " + json_string(model().analysis().log_path())), std::string::npos);
    }
}

TEST_F(DropTest, AnUpperCaseExtensionCounts) {
    const std::string path = temp.write("RUN.ASC", read_text(example_path("demo.asc")));
    ASSERT_TRUE(drop({path}));
    EXPECT_TRUE(same_path(widget<QLineEdit>("log_entry")->text().toStdString(), path));
}

// A drop is taken as a whole or not at all: one unsuitable file keeps the suitable ones beside it
// from being opened too.
TEST_F(DropTest, OtherFilesAndSeveralDefinitionFilesAreRefusedAndChangeNothing) {
    const std::string log = temp.write("a.asc", read_text(example_path("demo.asc")));
    const std::string dbc = temp.write("a.dbc", read_text(example_path("demo.dbc")));
    const std::string second_dbc = temp.write("c.dbc", read_text(example_path("demo.dbc")));
    const std::string text = temp.write("notes.txt", "hello");
    std::filesystem::create_directories(temp.file("folder.asc"));
    // The entries also fix the order of the checks. A dbc with a missing b.dbc is reported as an
    // unsupported file, not as two definition files, so the files are examined before the
    // definitions are counted. A folder named like a log and a path that does not exist get the
    // same message as a wrong type.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused{
        {{text}, "不支持的文件 · notes.txt · 请拖入 .dbc、.xlsx、.asc、.blf 或 .mf4 文件"},
        {{temp.file("folder.asc")}, "不支持的文件 · folder.asc · 请拖入 .dbc、.xlsx、.asc、.blf 或 .mf4 文件"},
        {{temp.file("missing.dbc")}, "不支持的文件 · missing.dbc · 请拖入 .dbc、.xlsx、.asc、.blf 或 .mf4 文件"},
        {{dbc, log, second_dbc}, "一次最多拖入一个协议文件"},
        {{dbc, temp.file("b.dbc")}, "不支持的文件 · b.dbc · 请拖入 .dbc、.xlsx、.asc、.blf 或 .mf4 文件"},
        {{dbc, log, text}, "不支持的文件 · notes.txt · 请拖入 .dbc、.xlsx、.asc、.blf 或 .mf4 文件"},
    };
    // Nothing is reset between the entries, since each must leave the window empty; a file that
    // slipped through would also fail the entries after it.
    for (const auto& [paths, message] : refused) {
        SCOPED_TRACE(message);
        // The window accepts the drop even though it refuses the files, and gives the reason in
        // the status line instead of a dialog.
        EXPECT_TRUE(drop(paths));
        EXPECT_EQ(status(), message);
        EXPECT_EQ(widget<QLineEdit>("log_entry")->text().toStdString(), "");
        EXPECT_EQ(widget<QLineEdit>("definition_entry")->text().toStdString(), "");
        EXPECT_TRUE(model().analysis().definitions().empty());
        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_FALSE(state_exists());
    }
    model().choose_language("English");
    drop({dbc, second_dbc});
    EXPECT_EQ(status(), "Drop at most one protocol file at a time");
}

TEST_F(DropTest, ADefinitionFileAndALogDroppedTogetherEachGoToTheirCard) {
    const std::string log = temp.write("a.asc", read_text(example_path("demo.asc")));
    const std::string dbc = temp.write("a.dbc", read_text(example_path("demo.dbc")));
    ASSERT_TRUE(drop({log, dbc}));
    EXPECT_TRUE(same_path(widget<QLineEdit>("log_entry")->text().toStdString(), log));
    EXPECT_TRUE(same_path(widget<QLineEdit>("definition_entry")->text().toStdString(), dbc));
    // The number of signals in demo.dbc; it has to change here and in the test of several logs if
    // the example does.
    EXPECT_EQ(model().analysis().definitions().size(), 21u);
    // Both files were taken, but the status line ends with the message for the log.
    EXPECT_EQ(status(), "日志已就绪 · a.asc");
    // Saved as the window holds them (native separators on Windows), which the entries showed.
    EXPECT_NE(state_text().find("\"definition_path\": " + json_string(model().analysis().definition_path())),
              std::string::npos);
    EXPECT_NE(state_text().find("\"log_path\": " + json_string(model().analysis().log_path())), std::string::npos);

    const std::string second = temp.write("b.dbc", read_text(example_path("demo.dbc")));
    // Unlike the refusals on an empty window, this one has something to lose: the definition file
    // loaded before must stay.
    ASSERT_TRUE(drop({dbc, second}));
    EXPECT_EQ(status(), "一次最多拖入一个协议文件") << "two definition files are refused";
    EXPECT_TRUE(same_path(widget<QLineEdit>("definition_entry")->text().toStdString(), dbc));
}

TEST_F(DropTest, SeveralLogsInOneDropAreThePartsOfOneRecording) {
    const tolvane::test::RecordingParts parts = tolvane::test::write_recording_parts(temp);
    const std::string dbc = temp.write("a.dbc", read_text(example_path("demo.dbc")));
    // The logs are dropped out of order and with a definition file among them. The entry must
    // still show drive_1.asc, the last one dropped, so the first part does not follow from the
    // order of the drop.
    ASSERT_TRUE(drop({parts.mf4, dbc, parts.blf, parts.asc}));
    EXPECT_TRUE(same_path(widget<QLineEdit>("log_entry")->text().toStdString(), parts.asc));
    // isVisibleTo() asks whether the badge would show along with the window, so the answer does
    // not depend on the window being on screen.
    EXPECT_TRUE(widget<QLabel>("log_parts_badge")->isVisibleTo(window.get()));
    // The badge counts the parts besides the one in the entry, 3 - 1 = 2, while the status line
    // gives the total of 3.
    EXPECT_EQ(label_text("log_parts_badge"), "另 2 个");
    EXPECT_EQ(model().analysis().log_paths().size(), 3u);
    EXPECT_EQ(model().analysis().definitions().size(), 21u);
    EXPECT_EQ(status(), "日志已就绪 · drive_1.asc · 共 3 个部分");
    EXPECT_NE(state_text().find("\"log_parts\": ["), std::string::npos);

    ASSERT_TRUE(drop({parts.blf}));  // a drop of one log replaces the parts
    EXPECT_TRUE(same_path(widget<QLineEdit>("log_entry")->text().toStdString(), parts.blf));
    EXPECT_FALSE(widget<QLabel>("log_parts_badge")->isVisibleTo(window.get()));
    // For a single log the key is absent from the saved state altogether, not written as an empty
    // list.
    EXPECT_EQ(state_text().find("log_parts"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::app::test
