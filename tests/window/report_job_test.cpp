// Generating a report from the window: the checks, the save dialog with its overwrite
// question, and the job on its worker with its progress, outcome and opened report.
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

// Base of the job tests. SetUp() opens the window and copies the example log and database into the
// temp folder; prepare() then fills in what a report needs. A test queues its answers in `dialogs`
// first, because the click itself asks for them, then presses the button and waits with
// job_finished(). The worker's events are delivered by the event loop, so whatever a test checks
// between the click and job_finished() is the state right after the start, and the outcome can be
// checked after the wait.
class ReportJobTest : public WindowTest {
protected:
    void SetUp() override {
        start();
        log = temp.write("demo.asc", read_text(example_path("demo.asc")));
        dbc = temp.write("demo.dbc", read_text(example_path("demo.dbc")));
    }

    // A ready window: the log chosen, the definitions read, `query`'s rows collected.
    void prepare(const std::string& query = "EngineSpeed") {
        // Queued before the click, which opens the file dialog and takes this answer.
        dialogs.open_answers.push_back(log);
        widget("browse_button")->click();
        model().analysis().drop_files({dbc});
        // With the query set, the list shows just the matching rows, so selecting rows 0 to n-1
        // below collects exactly the query's signals.
        model().analysis().search(query);
        std::vector<int> rows(static_cast<std::size_t>(row_count("signal_list")));
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
        choose_rows("signal_list", rows);
        widget("add_button")->click();
        // Clearing the search brings the full list back; the signals already collected stay in the
        // analysis set.
        model().analysis().search("");
    }

    // Paths of the temp copies, set in SetUp(); tests may read, retype or rename them without
    // touching the examples.
    std::string log, dbc;
};

// One way to make a ready window unfit for a report. `spoil` runs after prepare() and breaks a
// single precondition. `title_key` is the translation key of the warning's title, and the same key
// with "_message" appended gives its text: "missing_log" goes with "missing_log_message".
struct CheckCase {
    std::string name;
    std::function<void(ReportJobTest&, MainWindowModel&)> spoil;
    std::string title_key;
};

class GenerateCheckTest : public ReportJobTest, public testing::WithParamInterface<CheckCase> {};

// The window is complete before it is spoiled, so the warning can come from the spoiled part
// alone. Exactly one dialog call, of kind "warning", also proves that the checks run before the
// save dialog is asked.
TEST_P(GenerateCheckTest, WarnsAndChangesNothingElse) {
    prepare();
    GetParam().spoil(*this, model());
    // Taken after spoiling, since dropping a file or editing the set may change the status itself;
    // the comparison is about the click.
    const std::string status_before = status();
    dialogs.calls.clear();
    widget("generate_button")->click();
    ASSERT_EQ(dialogs.calls.size(), 1u) << "no save dialog after a failed check";
    EXPECT_EQ(dialogs.calls[0].kind, "warning");
    EXPECT_EQ(dialogs.calls[0].title, translate("zh-CN", GetParam().title_key));
    EXPECT_EQ(dialogs.calls[0].text, translate("zh-CN", GetParam().title_key + "_message"));
    EXPECT_EQ(status(), status_before);
    EXPECT_TRUE(widget("generate_button")->isEnabled());
    EXPECT_EQ(model().jobs().progress(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, GenerateCheckTest,
    testing::Values(
        CheckCase{"NoLog", [](auto&, MainWindowModel& m) { m.analysis().type_log_path(""); }, "missing_log"},
        CheckCase{"LogIsAFolder",
                  [](ReportJobTest& fixture, MainWindowModel& m) { m.analysis().type_log_path(fixture.temp.path()); },
                  "missing_log"},
        CheckCase{"LogVanished",
                  [](auto&, MainWindowModel& m) { m.analysis().type_log_path(m.analysis().log_path() + ".gone"); },
                  "missing_log"},
        CheckCase{"NoDefinitions",
                  [](ReportJobTest& fixture, MainWindowModel& m) {
                      // The text holds no complete message definition, so after this drop the
                      // window has nothing to decode with, although demo.dbc was read before.
                      m.analysis().drop_files({fixture.temp.write("bad.dbc", "BO_ x")});
                  },
                  "missing_definition"},
        CheckCase{"EmptyAnalysisSet",
                  [](auto&, MainWindowModel& m) {
                      // Indices 0 to 3 must cover everything prepare() collected for
                      // "EngineSpeed". If that query ever matched more than four signals, some
                      // would remain and the check would pass instead of warning.
                      m.analysis().remove_signals({0, 1, 2, 3});
                  },
                  "missing_signal"}),
    [](const auto& test) { return test.param.name; });

TEST_F(ReportJobTest, CancellingTheSaveDialogOnlySetsTheStatus) {
    prepare();
    widget("generate_button")->click();
    ASSERT_EQ(dialogs.calls_of("save").size(), 1u);
    EXPECT_EQ(status(), "已取消报告保存");
    EXPECT_EQ(label_text("status_label"), "已取消报告保存");
    EXPECT_TRUE(widget("generate_button")->isEnabled());
    EXPECT_EQ(model().jobs().progress(), 0);
    EXPECT_EQ(model().analysis().report_directory(), "");
}

TEST_F(ReportJobTest, TheSaveDialogProposesANameInThePreferredFolder) {
    prepare();
    // Opens the save dialog, cancels it and returns the request it was given. The reference points
    // into `save_requests`, which the next ask() clears, so `first` has to be checked completely
    // before asking again. If no dialog came up, at(0) throws and the test fails there.
    auto ask = [&]() -> const SaveRequest& {
        dialogs.save_requests.clear();
        model().report().generate_report();  // cancelled
        return dialogs.save_requests.at(0);
    };
    const SaveRequest& first = ask();
    EXPECT_EQ(first.title, "保存交互报告");
    EXPECT_EQ(first.initial_directory, temp.path()) << "no report folder yet: the log's";
    EXPECT_EQ(first.initial_name, "demo_CAN报告.html");
    EXPECT_EQ(first.default_extension, ".html");
    ASSERT_EQ(first.file_types.size(), 2u);
    EXPECT_EQ(first.file_types[0].patterns, "*.html");
    EXPECT_EQ(first.file_types[1].patterns, "*.*");

    // An answered path makes its folder the preferred one for the next dialog. The job must finish
    // before asking again, because generating while a job runs opens no dialog and ask() would
    // find no request.
    dialogs.save_answers.push_back(temp.file("reports/first.html"));
    model().report().generate_report();
    ASSERT_TRUE(job_finished());
    EXPECT_EQ(ask().initial_directory, temp.file("reports"));

    // The remembered folder is checked when the dialog opens, not just when it is stored, so
    // deleting it falls back to the log's folder.
    std::filesystem::remove_all(temp.file("reports"));
    EXPECT_EQ(ask().initial_directory, temp.path()) << "a vanished report folder: the log's";
}

// The extension is replaced, not appended: "out/run.txt" becomes "out/run.html", not
// "run.txt.html". The folder is expected in the model and in the state file, where json_string()
// gives the path the same escaping as the saved text.
TEST_F(ReportJobTest, AnAnsweredPathGetsAnHtmlExtensionAndItsFolderIsSaved) {
    prepare();
    dialogs.save_answers.push_back(temp.file("out/run.txt"));
    widget("generate_button")->click();
    ASSERT_TRUE(job_finished());
    EXPECT_EQ(model().report().latest_report(), temp.file("out/run.html"));
    EXPECT_EQ(model().analysis().report_directory(), temp.file("out"));
    EXPECT_NE(state_text().find("\"report_directory\": " + json_string(temp.file("out"))), std::string::npos);
}

TEST_F(ReportJobTest, AnExistingReportIsReplacedOnlyAfterTheQuestionAboutIt) {
    prepare();
    temp.write("run.html", "an earlier report");
    dialogs.allow_overwrite = false;
    // The first answer meets the existing report and the overwrite is refused, which opens the
    // save dialog a second time; the nullopt cancels that one and ends the loop without a job.
    dialogs.save_answers = {temp.file("run.txt"), std::nullopt};
    widget("generate_button")->click();
    const auto questions = dialogs.calls_of("overwrite");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, temp.file("run.html")) << "asked about the file really written";
    EXPECT_EQ(dialogs.save_requests.back().initial_name, "run.html") << "asked again, from the refused name";
    EXPECT_EQ(read_text(temp.file("run.html")), "an earlier report");

    // The same path again, now with the overwrite allowed: the earlier plain text must give way to
    // real HTML.
    dialogs.allow_overwrite = true;
    dialogs.save_answers = {temp.file("run.txt")};
    widget("generate_button")->click();
    ASSERT_TRUE(job_finished());
    EXPECT_NE(read_text(temp.file("run.html")).find("<html"), std::string::npos);
}

TEST_F(ReportJobTest, AJobFromTheExamplesEndsGreenAtOneHundredAndOpensTheReport) {
    prepare("Speed");
    std::vector<int> seen;
    // Connected before the click so that the first step is recorded too. valueChanged fires on
    // changes, so a step reported twice in a row appears once.
    QObject::connect(widget<QProgressBar>("progress_bar"), &QProgressBar::valueChanged,
                     [&](int value) { seen.push_back(value); });
    model().analysis().choose_channel(ChannelChoice::can(1));
    // A name without an extension: "drive" is written as "drive.html".
    dialogs.save_answers.push_back(temp.file("reports/drive"));
    widget("generate_button")->click();

    // These checks come before the event loop runs, so they see the start state exactly: buttons
    // locked and progress at 5, however fast the worker is.
    EXPECT_FALSE(widget("generate_button")->isEnabled());
    EXPECT_FALSE(widget("convert_button")->isEnabled()) << "one job at a time";
    EXPECT_EQ(label_text("status_label"), "正在解码 CAN 1 并生成交互报告…");
    EXPECT_EQ(model().jobs().progress(), 5);
    ASSERT_TRUE(job_finished());

    const std::string report = temp.file("reports/drive.html");
    EXPECT_EQ(model().jobs().progress(), 100);
    EXPECT_TRUE(model().jobs().progress_completed());
    EXPECT_EQ(label_text("progress_label"), "100%");
    EXPECT_EQ(look_of("progress_bar"), "Complete");
    EXPECT_EQ(look_of("progress_label"), "CompleteProgress");
    EXPECT_EQ(label_text("status_label"), "报告已生成 · drive.html");
    EXPECT_TRUE(widget("open_button")->isEnabled());
    EXPECT_TRUE(widget("convert_button")->isEnabled());
    EXPECT_EQ(model().report().latest_report(), report);
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{report});
    EXPECT_TRUE(dialogs.calls_of("error").empty());
    const std::string html = read_text(report);
    EXPECT_NE(html.find("CAN signals: demo.asc · CAN 1"), std::string::npos);
    EXPECT_NE(html.find("VehicleSpeed"), std::string::npos);

    // 5, 8, 12, decoding percentages rising, 88, then 100.
    ASSERT_GE(seen.size(), 5u);
    // The size check above keeps these accesses in range. The shortest run it accepts is 5, 8, 12,
    // 88, 100, with no decoding step in between; then seen[seen.size() - 2] is seen[3], which is
    // 88.
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 3), (std::vector<int>{5, 8, 12}));
    EXPECT_EQ(seen[seen.size() - 2], 88);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(ReportJobTest, TheReportShowsTheValueTextsOfStatusSignals) {
    prepare("GearPosition");
    model().analysis().choose_channel(ChannelChoice::can(2));  // where the example sends its transmission frames
    dialogs.save_answers.push_back(temp.file("gears.html"));
    widget("generate_button")->click();
    ASSERT_TRUE(job_finished());
    // The streamed message is evaluated only when the assertion fails, so at(0) is not reached
    // while the error list is empty.
    ASSERT_TRUE(dialogs.calls_of("error").empty()) << dialogs.calls_of("error").at(0).text;
    const std::string html = read_text(temp.file("gears.html"));
    // The axis labels pair each text with its raw value. The list must begin with "N (0)" and "1
    // (1)" and close with "R (7)", so the order follows the values.
    EXPECT_NE(html.find("\"ticktext\":[\"N (0)\",\"1 (1)\""), std::string::npos);
    EXPECT_NE(html.find("\"R (7)\"]"), std::string::npos);
}

TEST_F(ReportJobTest, AFailedOpenIsLoggedAndShown) {
    prepare();
    // The report itself succeeds here; what fails is opening it. The dialog shows a translated
    // first line followed by this text unchanged.
    dialogs.open_failure = "xdg-open 以状态 3 结束：'r.html'";
    dialogs.save_answers.push_back(temp.file("r.html"));
    widget("generate_button")->click();
    ASSERT_TRUE(job_finished());
    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "无法打开报告");
    EXPECT_EQ(errors[0].text, "无法使用默认应用打开报告：\nxdg-open 以状态 3 结束：'r.html'");
    EXPECT_NE(read_text(app_log_path).find("ERROR 无法打开报告：" + temp.file("r.html")), std::string::npos);

    // Once the report is gone the button does nothing.
    std::filesystem::remove(temp.file("r.html"));
    // Drops the earlier error, so an empty list afterwards means this click raised no dialog.
    dialogs.calls.clear();
    widget("open_button")->click();
    ASSERT_TRUE(job_finished());
    EXPECT_TRUE(dialogs.calls.empty());
}

// A job that passes the checks and the save dialog but fails on its worker. `message` is the full
// text of the error dialog.
struct FailingJob {
    std::string name;
    std::string log_name;  // written with the demo log's content
    ChannelChoice channel;
    std::string message;
};

class FailingJobTest : public ReportJobTest, public testing::WithParamInterface<FailingJob> {};

// The demo log's content is copied under another name, so each case differs in name and channel
// alone. "run.txt" is refused for its extension despite valid content; "run.asc" is read, but CAN
// 3 carries no frame of the collected signals. Either way no report file may be left behind and
// the window must be ready for another try.
TEST_P(FailingJobTest, EndsRedAtZeroWithTheMessageInADialog) {
    prepare();
    model().analysis().type_log_path(temp.write(GetParam().log_name, read_text(log)));
    model().analysis().choose_channel(GetParam().channel);
    dialogs.save_answers.push_back(temp.file("r.html"));
    widget("generate_button")->click();
    ASSERT_TRUE(job_finished());
    EXPECT_EQ(model().jobs().progress(), 0);
    EXPECT_FALSE(model().jobs().progress_completed());
    EXPECT_EQ(look_of("progress_bar"), "Processing");
    EXPECT_EQ(status(), "报告生成失败");
    EXPECT_FALSE(widget("open_button")->isEnabled());
    EXPECT_TRUE(widget("generate_button")->isEnabled());
    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "分析失败");
    EXPECT_EQ(errors[0].text, GetParam().message);
    EXPECT_FALSE(std::filesystem::exists(temp.file("r.html")));
}

INSTANTIATE_TEST_SUITE_P(Jobs, FailingJobTest,
                         testing::Values(FailingJob{"TextLog", "run.txt", ChannelChoice::can(1),
                                                    "日志文件只支持 .asc、.blf 或 .mf4"},
                                         FailingJob{"NoFramesOnTheChannel", "run.asc", ChannelChoice::can(3),
                                                    "所选 CAN 3 中没有与当前信号匹配的报文。"}),
                         [](const auto& test) { return test.param.name; });

TEST_F(ReportJobTest, ALanguageSwitchWhileAJobRunsKeepsShowingTheJobAndAllowsNoSecond) {
    prepare();
    dialogs.save_answers.push_back(temp.file("r.html"));
    widget("generate_button")->click();
    // The worker's events wait until the event loop runs, so the job still runs here.
    model().choose_language("English");

    EXPECT_EQ(label_text("status_label"), translate("en", "generating", {{"channel", 1}}));
    EXPECT_FALSE(widget("generate_button")->isEnabled()) << "the switch keeps the job's buttons";
    EXPECT_FALSE(widget("convert_button")->isEnabled());
    EXPECT_EQ(widget<QProgressBar>("progress_bar")->value(), 5);
    EXPECT_EQ(look_of("progress_bar"), "Processing");
    EXPECT_EQ(label_text("progress_label"), "5%");
    // Called on the model directly, past the disabled buttons, so the refusal has to come from the
    // model too. The count stays at the one save dialog of the first job.
    model().report().generate_report();
    model().conversion().convert_log();
    EXPECT_EQ(dialogs.calls_of("save").size(), 1u) << "no second job, whatever is pressed";

    ASSERT_TRUE(job_finished());
    EXPECT_EQ(status(), "Report generated · r.html");
    // The report keeps the language of its start.
    EXPECT_NE(read_text(temp.file("r.html")).find("<html lang=\"zh-CN\">"), std::string::npos);
}

TEST_F(ReportJobTest, TheCancelBesideTheBarStopsTheJobAndLeavesThePreviousReport) {
    prepare();
    // A log long enough that decoding it is still under way when Cancel is pressed.
    {
        // The block closes the stream before the job starts, which flushes the whole log to disk.
        std::ofstream long_log(temp.file("long.asc"));
        long_log << "date Wed Aug 23 10:23:45.123 am 2023\nbase hex  timestamps absolute\nBegin Triggerblock\n";
        char line[96];
        for (int i = 0; i < 400000; ++i) {
            // Frames lie one millisecond apart: i = 1234 gives 1 second and 234 * 1000
            // microseconds, printed as 1.234000. The 400000 frames span 400 seconds.
            std::snprintf(line, sizeof line, "   %d.%06d 1  100             Rx   d 8 80 0C 3C 26 5A 00 00 00\n",
                          i / 1000, (i % 1000) * 1000);
            long_log << line;
        }
        long_log << "End TriggerBlock\n";
    }
    model().analysis().type_log_path(temp.file("long.asc"));
    temp.write("r.html", "previous report");
    dialogs.save_answers.push_back(temp.file("r.html"));
    // isHidden() reads the button's own flag; isVisible() would also depend on the window being on
    // screen.
    EXPECT_TRUE(widget("job_cancel_button")->isHidden()) << "no job, nothing to cancel";
    widget("generate_button")->click();
    ASSERT_FALSE(widget("job_cancel_button")->isHidden());
    EXPECT_EQ(widget("job_cancel_button")->text().toStdString(), translate("zh-CN", "cancel_job"));
    widget("job_cancel_button")->click();
    ASSERT_TRUE(job_finished());
    // The old content must survive in full, so a cancelled job may not touch the target file.
    // Cancelling is no failure either: no error dialog, and nothing is opened.
    EXPECT_EQ(read_text(temp.file("r.html")), "previous report");
    EXPECT_EQ(status(), translate("zh-CN", "cancel_report"));
    EXPECT_EQ(widget<QProgressBar>("progress_bar")->value(), 0);
    EXPECT_TRUE(widget("job_cancel_button")->isHidden());
    EXPECT_TRUE(widget("generate_button")->isEnabled());
    EXPECT_TRUE(dialogs.calls_of("error").empty());
    EXPECT_TRUE(dialogs.opened.empty());
}

TEST_F(ReportJobTest, AStateFileThatCannotBeWrittenIsLoggedAndTheJobStillRuns) {
    prepare();
    std::filesystem::remove(app_state_path);
    std::filesystem::create_directories(app_state_path);  // nothing can replace a folder
    dialogs.save_answers.push_back(temp.file("r.html"));
    widget("generate_button")->click();
    // Read before job_finished(), since the finished report sets a status of its own over this
    // one.
    EXPECT_NE(status().find("state.json"), std::string::npos) << status();
    ASSERT_TRUE(job_finished());
    EXPECT_TRUE(std::filesystem::is_regular_file(temp.file("r.html")));
    EXPECT_TRUE(dialogs.calls_of("error").empty());
    EXPECT_NE(read_text(app_log_path).find("ERROR 无法保存窗口状态：" + app_state_path), std::string::npos);
}

// Built on WindowTest, not ReportJobTest, because that fixture's SetUp() already calls start(),
// and the state file has to be in place before the window reads it.
TEST_F(WindowTest, AStateFileThatCannotBeWrittenAtStartIsSaidAndTheWindowOpens) {
    const std::string dbc = temp.write("demo.dbc", read_text(example_path("demo.dbc")));
    write_state(R"({"definition_path": )" + json_string(dbc) + "}");
#ifdef _WIN32
    // Windows keeps the open log's folder in place: a read-only state file, which nothing replaces.
    std::filesystem::permissions(app_state_path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
#else
    std::filesystem::remove_all(app_log_directory);
    temp.write("data/logs", "a file where the logs folder belongs");  // every save makes that folder first
#endif
    start();
    // The definitions named in the state file load even though saving fails. The usual "indexed"
    // status must not stand there, as it would hide the failed save, and no dialog may block the
    // opening.
    EXPECT_EQ(model().analysis().definitions().size(), 21u);
    EXPECT_NE(status(), translate("zh-CN", "definition_indexed", {{"name", "demo.dbc"}, {"count", 21}}));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(ReportJobTest, AConversionAfterAReportSharesTheStatusBar) {
    prepare();
    dialogs.save_answers.push_back(temp.file("r.html"));
    widget("generate_button")->click();
    ASSERT_TRUE(job_finished());
    dialogs.save_answers.push_back(temp.file("demo.blf"));
    widget("convert_button")->click();
    // The second job takes the bar back from a completed 100 to 5 and from the "Complete" look to
    // "Processing". When it ends, the converted file has become the chosen log.
    EXPECT_EQ(model().jobs().progress(), 5);
    EXPECT_EQ(look_of("progress_bar"), "Processing");
    ASSERT_TRUE(job_finished());
    EXPECT_EQ(look_of("progress_bar"), "Complete");
    EXPECT_EQ(widget<QLineEdit>("log_entry")->text().toStdString(), temp.file("demo.blf"));
}

}  // namespace
}  // namespace tolvane::app::test
