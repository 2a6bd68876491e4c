// Generating a report: the checks, the save dialog, and the job on its worker thread
// through the analysis event queue.
#include <QPushButton>
#include <QTreeWidget>
#include <any>
#include <filesystem>

#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

class ReportJobTest : public WindowTest {
protected:
    void SetUp() override {
        start();
        log = temp.write("demo.asc", read_text(example_path("demo.asc")));
        dbc = temp.write("demo.dbc", read_text(example_path("demo.dbc")));
    }

    // A ready window: the log chosen, the definitions read, `query`'s rows collected.
    void prepare(const std::string& query = "EngineSpeed") {
        dialogs.open_answers.push_back(log);
        app->_select_log();
        app->_load_definition(dbc);
        app->search_text.set(query);
        for (int row = 0; row < app->signal_tree->topLevelItemCount(); ++row)
            app->signal_tree->topLevelItem(row)->setSelected(true);
        app->_add_selected_signal();
        app->search_text.set("");
    }

    bool job_finished() {
        return wait_until([&] { return app->analyze_button->isEnabled(); });
    }

    std::string log, dbc;
};

struct CheckCase {
    std::string name;
    std::function<void(ReportJobTest&, RuzedeApp&)> spoil;
    std::string title_key;
};

class GenerateCheckTest : public ReportJobTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(GenerateCheckTest, WarnsAndChangesNothingElse) {
    prepare();
    GetParam().spoil(*this, *app);
    const std::string status_before = status();
    dialogs.calls.clear();
    app->_generate_report();
    ASSERT_EQ(dialogs.calls.size(), 1u) << "no save dialog after a failed check";
    EXPECT_EQ(dialogs.calls[0].kind, "warning");
    EXPECT_EQ(dialogs.calls[0].title, translate("zh-CN", GetParam().title_key));
    EXPECT_EQ(dialogs.calls[0].text, translate("zh-CN", GetParam().title_key + "_message"));
    EXPECT_EQ(status(), status_before);
    EXPECT_TRUE(app->analyze_button->isEnabled());
    EXPECT_EQ(app->progress_value, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, GenerateCheckTest,
    testing::Values(
        CheckCase{"NoLog", [](auto&, RuzedeApp& a) { a.log_path.set(""); }, "missing_log"},
        CheckCase{"LogIsAFolder", [](ReportJobTest& fixture, RuzedeApp& a) { a.log_path.set(fixture.temp.path()); }, "missing_log"},
        CheckCase{"LogVanished", [](auto&, RuzedeApp& a) { a.log_path.set(a.log_path.get() + ".gone"); },
                  "missing_log"},
        CheckCase{"NoDefinitions", [](auto&, RuzedeApp& a) { a.definitions.clear(); }, "missing_definition"},
        CheckCase{"EmptyAnalysisSet", [](auto&, RuzedeApp& a) { a.selected_signals.clear(); }, "missing_signal"},
        CheckCase{"ChannelNine", [](auto&, RuzedeApp& a) { a.channel_number.set("9"); }, "invalid_channel"},
        CheckCase{"ChannelEmpty", [](auto&, RuzedeApp& a) { a.channel_number.set(""); }, "invalid_channel"}),
    [](const auto& test) { return test.param.name; });

TEST_F(ReportJobTest, CancellingTheSaveDialogOnlySetsTheStatus) {
    prepare();
    app->_set_progress(42);
    app->_generate_report();
    ASSERT_EQ(dialogs.calls_of("save").size(), 1u);
    EXPECT_EQ(status(), "已取消报告保存");
    EXPECT_TRUE(app->analyze_button->isEnabled());
    EXPECT_EQ(app->progress_value, 42);
    EXPECT_EQ(app->report_directory.get(), "");
}

TEST_F(ReportJobTest, TheSaveDialogProposesANameInThePreferredFolder) {
    prepare();
    const SaveRequest* request = nullptr;
    auto ask = [&] {
        dialogs.save_requests.clear();
        app->_select_report_path(log);
        request = &dialogs.save_requests.at(0);
    };
    ask();
    EXPECT_EQ(request->title, "保存交互报告");
    EXPECT_EQ(request->initial_directory, temp.path()) << "no report folder yet: the log's";
    EXPECT_EQ(request->initial_name, "demo_CAN报告.html");
    EXPECT_EQ(request->default_extension, ".html");
    ASSERT_EQ(request->file_types.size(), 2u);
    EXPECT_EQ(request->file_types[0].patterns, "*.html");
    EXPECT_EQ(request->file_types[1].patterns, "*.*");

    std::filesystem::create_directories(temp.file("reports"));
    app->report_directory.set(temp.file("reports"));
    ask();
    EXPECT_EQ(request->initial_directory, temp.file("reports"));

    app->report_directory.set(temp.file("vanished"));
    ask();
    EXPECT_EQ(request->initial_directory, temp.path()) << "a vanished report folder: the log's";
}

TEST_F(ReportJobTest, AnAnsweredPathGetsAnHtmlExtensionAndItsFolderIsSaved) {
    prepare();
    dialogs.save_answers.push_back(temp.file("out/run.txt"));
    EXPECT_EQ(app->_select_report_path(log), temp.file("out/run.html"));
    EXPECT_EQ(app->report_directory.get(), temp.file("out"));
    EXPECT_NE(state_text().find("\"report_directory\": \"" + temp.file("out") + "\""), std::string::npos);
}

TEST_F(ReportJobTest, AJobFromTheExamplesEndsGreenAtOneHundredAndOpensTheReport) {
    prepare("Speed");
    std::vector<int> seen;
    app->progress_text.watch([&](const std::string&) { seen.push_back(app->progress_value); });
    app->channel_number.set("1");
    dialogs.save_answers.push_back(temp.file("reports/drive"));
    app->_generate_report();

    EXPECT_FALSE(app->analyze_button->isEnabled());
    EXPECT_EQ(status(), "正在解码 CAN 1 并生成交互报告…");
    EXPECT_EQ(app->progress_value, 5);
    ASSERT_TRUE(job_finished());

    const std::string report = temp.file("reports/drive.html");
    EXPECT_EQ(app->progress_value, 100);
    EXPECT_TRUE(app->progress_completed);
    EXPECT_EQ(app->progress_text.get(), "100%");
    EXPECT_EQ(app->activity_progress->property("look").toString(), "Complete");
    EXPECT_EQ(app->progress_label->property("look").toString(), "CompleteProgress");
    EXPECT_EQ(status(), "报告已生成 · drive.html");
    EXPECT_TRUE(app->open_button->isEnabled());
    EXPECT_EQ(app->latest_report, report);
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{report});
    EXPECT_TRUE(dialogs.calls_of("error").empty());
    const std::string html = read_text(report);
    EXPECT_NE(html.find("CAN signals: demo.asc · CAN 1"), std::string::npos);
    EXPECT_NE(html.find("VehicleSpeed"), std::string::npos);

    // 5, 8, 12, decoding percentages rising, 88, then 100.
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 3), (std::vector<int>{5, 8, 12}));
    EXPECT_EQ(seen[seen.size() - 2], 88);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(ReportJobTest, TheReportShowsTheValueTextsOfStatusSignals) {
    prepare("GearPosition");
    app->channel_number.set("2");  // where the example sends its transmission frames
    dialogs.save_answers.push_back(temp.file("gears.html"));
    app->_generate_report();
    ASSERT_TRUE(job_finished());
    ASSERT_TRUE(dialogs.calls_of("error").empty()) << dialogs.calls_of("error").at(0).text;
    const std::string html = read_text(temp.file("gears.html"));
    EXPECT_NE(html.find("\"ticktext\":[\"N (0)\",\"1 (1)\""), std::string::npos);
    EXPECT_NE(html.find("\"R (7)\"]"), std::string::npos);
}

TEST_F(ReportJobTest, AFailedOpenIsLoggedAndShown) {
    prepare();
    dialogs.open_failure = "no opener";
    dialogs.save_answers.push_back(temp.file("r.html"));
    app->_generate_report();
    ASSERT_TRUE(job_finished());
    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "无法打开报告");
    EXPECT_EQ(errors[0].text, "无法使用默认应用打开报告：\nno opener");
    EXPECT_NE(read_text(LOG_PATH).find("ERROR 无法打开报告：" + temp.file("r.html")), std::string::npos);

    // Once the report is gone the button does nothing.
    std::filesystem::remove(temp.file("r.html"));
    dialogs.calls.clear();
    app->_open_report();
    EXPECT_TRUE(dialogs.calls.empty());
}

struct FailingJob {
    std::string name;
    std::string log_name;  // written with the demo log's content
    std::string channel;
    std::string message;
};

class FailingJobTest : public ReportJobTest, public testing::WithParamInterface<FailingJob> {};

TEST_P(FailingJobTest, EndsRedAtZeroWithTheMessageInADialog) {
    prepare();
    app->log_path.set(temp.write(GetParam().log_name, read_text(log)));
    app->channel_number.set(GetParam().channel);
    dialogs.save_answers.push_back(temp.file("r.html"));
    app->_generate_report();
    ASSERT_TRUE(job_finished());
    EXPECT_EQ(app->progress_value, 0);
    EXPECT_FALSE(app->progress_completed);
    EXPECT_EQ(app->activity_progress->property("look").toString(), "Processing");
    EXPECT_EQ(status(), "报告生成失败");
    EXPECT_FALSE(app->open_button->isEnabled());
    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "分析失败");
    EXPECT_EQ(errors[0].text, GetParam().message);
    EXPECT_FALSE(std::filesystem::exists(temp.file("r.html")));
}

INSTANTIATE_TEST_SUITE_P(Jobs, FailingJobTest,
                         testing::Values(FailingJob{"TextLog", "run.txt", "1", "日志文件只支持 .asc 或 .blf"},
                                         FailingJob{"NoFramesOnTheChannel", "run.asc", "3",
                                                    "所选 CAN 3 中没有与当前信号匹配的报文。"}),
                         [](const auto& test) { return test.param.name; });

TEST_F(ReportJobTest, ALanguageSwitchWhileAJobRunsKeepsItsProgressAndLanguage) {
    prepare();
    dialogs.save_answers.push_back(temp.file("r.html"));
    app->_generate_report();
    // The worker's events wait in the queue until the next drain, so the job still runs here.
    app->language_name.set("English");

    EXPECT_EQ(status(), "Ready · import a protocol and CAN log to begin");
    EXPECT_TRUE(app->analyze_button->isEnabled()) << "the rebuilt button is enabled";
    EXPECT_EQ(app->progress_value, 5);
    EXPECT_EQ(app->activity_progress->value(), 5);
    EXPECT_EQ(app->activity_progress->property("look").toString(), "Processing");
    EXPECT_EQ(app->progress_text.get(), "5%");

    ASSERT_TRUE(wait_until([&] { return app->progress_completed; }));
    EXPECT_EQ(status(), "Report generated · r.html");
    // The report keeps the language of its start.
    EXPECT_NE(read_text(temp.file("r.html")).find("<html lang=\"zh-CN\">"), std::string::npos);
}

TEST_F(ReportJobTest, AStateFileThatCannotBeWrittenStopsTheJobBeforeItStarts) {
    prepare();
    std::filesystem::remove(STATE_PATH);
    std::filesystem::create_directories(STATE_PATH);  // nothing can replace a folder
    dialogs.save_answers.push_back(temp.file("r.html"));
    EXPECT_THROW(app->_generate_report(), IoError);
    EXPECT_TRUE(app->analyze_button->isEnabled());
    EXPECT_EQ(app->progress_value, 0);

    // Pressed as a button, the failure ends the handler quietly and the window goes on.
    dialogs.save_answers.push_back(temp.file("r.html"));
    app->analyze_button->click();
    EXPECT_TRUE(dialogs.calls_of("error").empty());
    EXPECT_EQ(app->progress_value, 0);
    QTest::qWait(250);
    EXPECT_FALSE(std::filesystem::exists(temp.file("r.html")));
}

TEST_F(WindowTest, AStateFileThatCannotBeWrittenFailsTheStartWithASavedDefinition) {
    const std::string dbc = temp.write("demo.dbc", read_text(example_path("demo.dbc")));
    write_state(R"({"definition_path": ")" + dbc + R"("})");
    std::filesystem::remove_all(LOG_DIRECTORY);
    temp.write("data/logs", "a file where the logs folder belongs");  // every save makes that folder first
    EXPECT_THROW(start(), IoError);
}

TEST_F(ReportJobTest, ConversionEventsShareTheQueueAndTheStatusBar) {
    const std::string converted = temp.write("run1.blf", "");
    app->analysis_events->put("conversion_complete", std::pair<std::string, std::int64_t>{converted, 1234567});
    ASSERT_TRUE(wait_until([&] { return app->progress_completed; }, 2000));
    EXPECT_EQ(app->log_path.get(), converted);
    EXPECT_EQ(status(), "日志转换完成 · run1.blf · 1,234,567");
    ASSERT_EQ(dialogs.calls_of("info").size(), 1u);
    EXPECT_EQ(dialogs.calls_of("info")[0].text, "已生成 run1.blf\n共转换 1,234,567 帧");
    EXPECT_NE(state_text().find("\"log_path\": \"" + converted + "\""), std::string::npos);

    app->analysis_events->put("conversion_failed", std::string("转换日志只支持 .asc 和 .blf 格式"));
    ASSERT_TRUE(wait_until([&] { return app->progress_value == 0; }, 2000));
    EXPECT_EQ(status(), "日志转换失败");
    ASSERT_EQ(dialogs.calls_of("error").size(), 1u);
    EXPECT_EQ(dialogs.calls_of("error")[0].text, "转换日志只支持 .asc 和 .blf 格式");
    EXPECT_EQ(app->log_path.get(), converted) << "a failure keeps the current log";
}

TEST_F(ReportJobTest, AnUnknownEventNameCountsAsACompletedReport) {
    const std::string report = temp.write("done.html", "<html></html>");
    app->analysis_events->put("finished", report);
    ASSERT_TRUE(wait_until([&] { return app->progress_completed; }, 2000));
    EXPECT_EQ(app->latest_report, report);
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{report});
}

TEST_F(ReportJobTest, TheDrainGoesOnAfterAHandlerFails) {
    app->analysis_events->put("progress", std::string("not a number"));
    app->analysis_events->put("progress", 42);
    ASSERT_TRUE(wait_until([&] { return app->progress_value == 42; }, 2000));
    app->analysis_events->put("progress", 43);
    EXPECT_TRUE(wait_until([&] { return app->progress_value == 43; }, 2000)) << "the drain is still running";
}

}  // namespace
}  // namespace tolvane::app::test
