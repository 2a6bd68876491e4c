// The log card with a recording in several files: chosen together in the file dialog, shown as
// its first part with the count of the others and every part in the tooltip, in the window's
// language, kept with the state, and read as one log by the report and the conversion.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "recording_parts.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

class LogCardTest : public WindowTest {
protected:
    void SetUp() override { start(); }

    QLineEdit* entry() const { return widget<QLineEdit>("log_entry"); }
    QLabel* badge() const { return widget<QLabel>("log_parts_badge"); }
    bool badge_shown() const { return badge()->isVisibleTo(window.get()); }

    const tolvane::test::RecordingParts parts = tolvane::test::write_recording_parts(temp);
};

TEST_F(LogCardTest, SeveralFilesChosenInTheDialogShowAsTheFirstPartAndTheCountOfTheOthers) {
    EXPECT_FALSE(badge_shown());
    dialogs.open_many_answers = {{parts.mf4, parts.blf, parts.asc}};
    widget("browse_button")->click();
    ASSERT_EQ(dialogs.calls_of("open").size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, "选择 RUZede");
    EXPECT_TRUE(same_path(entry()->text().toStdString(), parts.asc));
    ASSERT_TRUE(badge_shown());
    EXPECT_EQ(badge()->text().toStdString(), "另 2 个");
    const std::string tooltip = entry()->toolTip().toStdString();
    EXPECT_EQ(badge()->toolTip(), entry()->toolTip());
    EXPECT_TRUE(tooltip.starts_with("同一记录的 3 个部分")) << tooltip;
    for (const std::string& part : parts.all()) EXPECT_NE(tooltip.find(part), std::string::npos) << part;
    EXPECT_EQ(status(), "日志已就绪 · drive_1.asc · 共 3 个部分");

    model().choose_language("English");
    EXPECT_EQ(badge()->text().toStdString(), "+2 more");
    EXPECT_TRUE(entry()->toolTip().startsWith("3 parts of one recording"));

    // The card comes back with its parts at the next start.
    start();
    EXPECT_TRUE(same_path(entry()->text().toStdString(), parts.asc));
    ASSERT_TRUE(badge_shown());
    EXPECT_EQ(badge()->text().toStdString(), "+2 more");

    // Typing a path makes it the one log: the others are no longer listed.
    entry()->setFocus();
    entry()->selectAll();
    QTest::keyClicks(entry(), "x.asc");
    EXPECT_EQ(model().analysis().log_paths(), std::vector<std::string>{"x.asc"});
    EXPECT_FALSE(badge_shown());
    EXPECT_TRUE(entry()->toolTip().isEmpty());
}

TEST_F(LogCardTest, ACancelledDialogKeepsTheParts) {
    model().analysis().drop_files(parts.all());
    widget("browse_button")->click();  // no answer: cancelled
    EXPECT_EQ(model().analysis().log_paths(), parts.all());
    EXPECT_TRUE(badge_shown());
}

TEST_F(LogCardTest, TheReportReadsThePartsAsOneRecordingAndTheConversionJoinsThem) {
    model().analysis().drop_files({example_path("demo.dbc")});
    model().analysis().search("EngineData.EngineSpeed");
    model().analysis().add_signals({0});
    dialogs.open_many_answers = {parts.all()};
    widget("browse_button")->click();

    dialogs.save_answers = {temp.file("report.html")};
    widget("generate_button")->click();
    ASSERT_TRUE(job_finished());
    EXPECT_EQ(status(), "报告已生成 · report.html");
    EXPECT_NE(read_text(temp.file("report.html")).find("<title>CAN signals: drive_1.asc · 3 parts · CAN 1</title>"),
              std::string::npos);

    // A part in MF4: both targets are offered, and the one log written becomes the current log.
    dialogs.save_answers = {temp.file("joined.blf")};
    widget("convert_button")->click();
    ASSERT_FALSE(dialogs.save_requests.empty());
    const SaveRequest& request = dialogs.save_requests.back();
    EXPECT_EQ(request.initial_name, "drive_1.blf");
    std::vector<std::string> offered;
    for (const FileType& type : request.file_types) offered.push_back(type.patterns);
    EXPECT_EQ(offered, (std::vector<std::string>{"*.blf", "*.asc", "*.*"}));
    ASSERT_TRUE(job_finished());
    EXPECT_EQ(status(), "日志转换完成 · joined.blf · 6");
    EXPECT_TRUE(same_path(entry()->text().toStdString(), temp.file("joined.blf")));
    EXPECT_FALSE(badge_shown());
}

}  // namespace
}  // namespace tolvane::app::test
