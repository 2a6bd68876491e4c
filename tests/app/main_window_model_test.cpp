// The main window's model through a recording view: search, the analysis set, the checks,
// one job at a time, the overwrite question, the saved state, failures and the close.
#include "app/core/main_window_model.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/report_job.hpp"
#include "app/core/report_path.hpp"
#include "app/core/signal_sets.hpp"
#include "app/core/status_texts.hpp"
#include "app/core/text_fold.hpp"
#include "app/core/time_range.hpp"
#include "app/core/window_event_channel.hpp"
#include "i18n/app_text.hpp"
#include "model_fixture.hpp"
#include "recording_view.hpp"
#include "scoped_environment.hpp"
#include "temp_dir.hpp"

namespace tolvane::app::test {
namespace {

// Checks the main window's model without a window: a recording view answers dialogs from lists
// filled beforehand and keeps what it was shown. A typical test loads definitions and a log, fills
// the analysis set by search and row number, starts a report or a conversion and delivers events
// until the job ends; only then are status, progress and files final. Saved state is checked by
// destroying the model and starting another one over the same files. The tests without a fixture
// cover helpers such as case folding, the time range and the event channel.
class ModelTest : public ModelFixture {
protected:
    // A model with the demo definitions and log, and `signals` (keys) in its analysis set.
    MainWindowModel& start_with_demo(const std::vector<std::string>& signals = {"EngineData.EngineSpeed"}) {
        start();
        model->analysis().drop_files({example("demo.dbc")});
        model->analysis().drop_files({example("demo.asc")});
        for (const auto& key : signals) {
            // Searching for the key first makes its signal row 0 of the index. A key that matched
            // several signals would add just the first of them.
            model->analysis().search(key);
            model->analysis().add_signals({0});
        }
        model->analysis().search("");
        return *model;
    }
};

// A query as typed and the keys of the rows it should leave in the index, in the order shown.
struct SearchCase {
    std::string query;
    std::vector<std::string> expected;
};

class SearchTest : public ModelTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, ShowsTheSignalsWhoseKeyNamesOrIdentifierHoldTheQuery) {
    start_with_demo({});
    model->analysis().search(GetParam().query);
    EXPECT_EQ(view.index_rows, GetParam().expected);
    // The badge sets the rows left by the query against the number of all loaded definitions,
    // which the query does not change.
    EXPECT_EQ(view.index_badge, t("signal_count", {{"visible", static_cast<std::int64_t>(GetParam().expected.size())},
                                                   {"total", model->analysis().definitions().size()}}));
}

// The identifier 1A0 finds the three signals of one message, with or without 0x and in either
// case. "data.engines" matches across the dot, so the key is searched as one string. The spaces
// U+3000 and U+00A0 are trimmed like ordinary ones.
INSTANTIATE_TEST_SUITE_P(
    Queries, SearchTest,
    testing::Values(
        SearchCase{"  ENGINESPEED ", {"EngineData.EngineSpeed"}},
        SearchCase{"\u3000EngineSpeed\u3000", {"EngineData.EngineSpeed"}},  // typed with a CJK input method
        SearchCase{"\u00A0enginespeed\u00A0", {"EngineData.EngineSpeed"}},
        SearchCase{"1A0", {"VehicleDynamics.Acceleration", "VehicleDynamics.VehicleSpeed", "VehicleDynamics.YawRate"}},
        SearchCase{"0x1a0",
                   {"VehicleDynamics.Acceleration", "VehicleDynamics.VehicleSpeed", "VehicleDynamics.YawRate"}},
        SearchCase{"data.engines", {"EngineData.EngineSpeed"}}, SearchCase{"no such signal", {}}));

TEST(TextFold, FoldsLettersOfEveryCasedScriptAndLeavesOthers) {
    EXPECT_EQ(fold_case("ÄÖÜ ÉCLAIR"), "äöü éclair");
    EXPECT_EQ(fold_case("ΑΒΓ ДЖЯ Ё"), "αβγ джя ё");
    // Full-width Latin letters have case and are folded; Chinese, Japanese and Korean characters
    // have none and pass unchanged.
    EXPECT_EQ(fold_case("ＡＢＣ 信号 データ 신호"), "ａｂｃ 信号 データ 신호");
    // 0xFF is never valid in UTF-8: the byte is kept and the letters on both sides are still
    // folded. The literal is split because "\xFFB" would be read as one longer hex escape.
    EXPECT_EQ(fold_case(std::string("A\xFF"
                                    "B")),
              std::string("a\xFF"
                          "b"));
}

TEST_F(ModelTest, AddingAgainKeepsTheFirstPlaceAndRemovingManyLeavesTheRestInOrder) {
    start_with_demo({"EngineData.EngineSpeed", "BrakeStatus.BrakePedal", "BatteryMux.BatteryCurrent"});
    model->analysis().search("EngineSpeed");
    model->analysis().add_signals({0});
    EXPECT_EQ(view.set_rows, (std::vector<std::string>{"EngineData.EngineSpeed", "BrakeStatus.BrakePedal",
                                                       "BatteryMux.BatteryCurrent"}));
    // Rows count in the list as it was before the call: 2 and 0 name BatteryCurrent and
    // EngineSpeed, the second 0 changes nothing and 99 lies past the end and is ignored. Removing
    // row by row without regard to the shift would take the wrong signals.
    model->analysis().remove_signals({2, 0, 0, 99});
    EXPECT_EQ(view.set_rows, (std::vector<std::string>{"BrakeStatus.BrakePedal"}));
    EXPECT_EQ(view.set_badge, t("selected_count", {{"count", 1}}));
}

// The three flags say what the window is given before the report is asked for; title_key is the
// text key of the one warning expected.
struct CheckCase {
    std::string name;
    bool log, definitions, signals;
    std::string title_key;
};

class CheckTest : public ModelTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, ARefusedReportWarnsAndChangesNothingElse) {
    const CheckCase& c = GetParam();
    start();
    // Definitions go in before signals, since the index has no row 0 to add until a definition
    // file is loaded.
    if (c.definitions) model->analysis().drop_files({example("demo.dbc")});
    if (c.signals) model->analysis().add_signals({0});
    if (c.log) model->analysis().type_log_path(example("demo.asc"));
    // Loading the inputs sets status lines of its own, so the text is taken just before the report
    // is asked for and compared afterwards.
    const std::string status = model->context().status();
    model->report().generate_report();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].kind, MessageKind::warning);
    EXPECT_EQ(view.messages[0].title, t(c.title_key));
    EXPECT_TRUE(view.save_requests.empty());
    EXPECT_EQ(model->context().status(), status);
    EXPECT_EQ(model->jobs().running(), JobKind::none);
}

// NoDefinitions also lacks signals, as none can be chosen without definitions. The warning is
// still about the definitions, so that check comes before the one for signals.
INSTANTIATE_TEST_SUITE_P(Checks, CheckTest,
                         testing::Values(CheckCase{"NoLog", false, true, true, "missing_log"},
                                         CheckCase{"NoDefinitions", true, false, false, "missing_definition"},
                                         CheckCase{"NoSignals", true, true, false, "missing_signal"}),
                         [](const auto& test) { return test.param.name; });

TEST_F(ModelTest, OnlyOneJobRunsAndALanguageSwitchKeepsShowingIt) {
    start_with_demo();
    // The second answer is there to be left unused: if a second job got as far as its save
    // question, save_requests would grow to 2.
    view.save_answers = {temp.file("out/report.html"), temp.file("second.html")};
    model->report().generate_report();
    // Events are delivered only in finish_jobs(), so the job counts as running up to there,
    // however fast its worker is.
    ASSERT_EQ(model->jobs().running(), JobKind::report);
    EXPECT_FALSE(view.controls.generate);
    EXPECT_FALSE(view.controls.convert);

    model->choose_language("English");
    // The running job's status is made again from its text key in the new language, not kept as
    // the string first shown.
    EXPECT_EQ(model->context().status(), t("generating", {{"channel", 1}}));
    EXPECT_FALSE(view.controls.generate);
    model->report().generate_report();  // whatever the widgets show, no second job
    model->conversion().convert_log();
    EXPECT_EQ(view.save_requests.size(), 1u);

    finish_jobs();
    EXPECT_EQ(view.progress, 100);
    EXPECT_TRUE(view.completed);
    EXPECT_TRUE(view.controls.generate);
    EXPECT_TRUE(view.controls.open_report);
    // A finished report is opened without a further request, exactly once.
    EXPECT_EQ(view.opened, std::vector<std::string>{temp.file("out/report.html")});
    EXPECT_TRUE(std::filesystem::is_regular_file(temp.file("out/report.html")));
}

TEST_F(ModelTest, TheReportStatusNamesTheChosenSignalsWithoutSamples) {
    // Radar objects are CAN FD frames on channel 1 only; brake status is on channel 2.
    start_with_demo({"EngineData.EngineSpeed", "BrakeStatus.BrakePedal"});
    view.save_answers = {temp.file("report.html")};
    model->report().generate_report();
    finish_jobs();
    EXPECT_TRUE(view.completed);
    // The channel was left at CAN 1, where the log has engine frames but no brake frames, so just
    // the brake signal is named.
    EXPECT_NE(model->context().status().find("BrakeStatus.BrakePedal"), std::string::npos) << model->context().status();
    EXPECT_EQ(model->context().status().find("EngineData.EngineSpeed"), std::string::npos) << model->context().status();
}

// `typed` is the name given in the save dialog and `existing` the path it turns into once the
// extension is set, which is already taken on disk. FolderTargetTest uses the same struct with a
// folder at that path.
struct OverwriteCase {
    std::string name;
    bool conversion;
    std::string existing, typed;
};

class OverwriteTest : public ModelTest, public testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteTest, AsksAboutTheFileThatWouldBeWrittenAfterItsExtensionIsSet) {
    const OverwriteCase& c = GetParam();
    start_with_demo();
    temp.write(c.existing, "precious");
    view.save_answers = {temp.file(c.typed)};
    view.overwrite_answers = {false};  // then the dialog is cancelled
    if (c.conversion)
        model->conversion().convert_log();
    else
        model->report().generate_report();
    // For the report, notes.txt is typed but notes.html would be written, so the question has to
    // name notes.html. Asking about the typed name would miss the file at stake.
    EXPECT_EQ(view.overwrite_questions, std::vector<std::string>{temp.file(c.existing)});
    EXPECT_EQ(view.save_requests.size(), 2u);  // asked again for another name
    EXPECT_EQ(model->jobs().running(), JobKind::none);
    EXPECT_EQ(model->context().status(), t(c.conversion ? "cancel_conversion" : "cancel_report"));
    // The old content is still there, so nothing is opened for writing before the user agrees.
    EXPECT_EQ(read_text(temp.file(c.existing)), "precious");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OverwriteTest,
                         testing::Values(OverwriteCase{"Report", false, "notes.html", "notes.txt"},
                                         OverwriteCase{"Conversion", true, "precious.blf", "precious.txt"}),
                         [](const auto& test) { return test.param.name; });

TEST_F(ModelTest, AStateFileThatCannotBeWrittenIsSaidOnceAndLogged) {
    start();
    // A folder in the file's place makes the save fail even for a user with every permission. The
    // folder inside keeps it from being empty, so a rename cannot replace it either.
    std::filesystem::create_directories(app_state_path + "/blocked");  // a folder where the file belongs
    model->analysis().choose_channel(ChannelChoice::can(3));
    const std::string said = model->context().status();
    // The first failure replaces the ready text. The later saves, at the language switch and at
    // the second channel choice, fail too but leave the status alone.
    EXPECT_NE(said, t("ready"));
    model->choose_language("English");
    EXPECT_EQ(model->context().status(), t("ready"));  // the second failure does not repeat it
    model->analysis().choose_channel(ChannelChoice::can(4));
    EXPECT_EQ(model->context().status(), t("ready"));
    EXPECT_NE(read_text(app_log_path).find("无法保存窗口状态"), std::string::npos);
}

TEST_F(ModelTest, AReportTheSystemCannotOpenIsLoggedAndShown) {
    start_with_demo();
    // The view gives this text back when asked to open the report. The job itself succeeds, so the
    // one error comes after a finished report and the file stays on disk.
    view.open_failure = "xdg-open 以状态 3 结束";
    view.save_answers = {temp.file("report.html")};
    model->report().generate_report();
    finish_jobs();
    const auto errors = view.messages_of(MessageKind::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, t("open_error"));
    EXPECT_EQ(errors[0].text, t("open_error_message", {{"error", "xdg-open 以状态 3 结束"}}));
    EXPECT_NE(read_text(app_log_path).find("无法打开报告：" + temp.file("report.html")), std::string::npos);
}

// A failure of no known kind (no std::exception) is the catalogue's one unknown failure:
// in the window's language in the box, in Chinese in the application log.
TEST_F(ModelTest, AFailingHandlerIsLoggedWithItsCauseAndShown) {
    start();
    // The box shows the message alone, while the log puts the type in front of it: "ValueError:
    // ...".
    model->context().run_handler([] { throw ValueError("没有这个键"); });
    model->choose_language("English");
    // An int is not a std::exception, so it has no message or type name to show and needs the
    // catalogue's text.
    model->context().run_handler([] { throw 42; });
    // The same unknown failure by the other way in, as an exception_ptr with a title key, as a
    // failed job would bring it.
    model->context().show_failure("analysis_failed", std::make_exception_ptr(42));
    const auto errors = view.messages_of(MessageKind::error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].text, "没有这个键");
    EXPECT_EQ(errors[1].text, translate("en", "unknown_failure"));
    EXPECT_EQ(errors[2].title, translate("en", "analysis_failed"));
    EXPECT_EQ(errors[2].text, translate("en", "unknown_failure"));
    const std::string log = read_text(app_log_path);
    EXPECT_NE(log.find("ValueError: 没有这个键"), std::string::npos) << log;
    EXPECT_NE(log.find("窗口操作失败\n" + translate("zh-CN", "unknown_failure")), std::string::npos) << log;
    EXPECT_NE(log.find(translate("en", "analysis_failed") + "\n" + translate("zh-CN", "unknown_failure")),
              std::string::npos)
        << log;
    // No made-up type name stands in for the missing one.
    EXPECT_EQ(log.find("UnknownError"), std::string::npos) << log;
}

TEST_F(ModelTest, AFailedReportJobResetsTheBarAndShowsTheReadersMessage) {
    start_with_demo();
    temp.write("run.txt", "not a log");
    // The file exists, so the checks before the save question pass; its .txt ending is refused
    // only once the job runs. That makes it a failed job and not a warning at the start.
    model->analysis().type_log_path(temp.file("run.txt"));
    view.save_answers = {temp.file("report.html")};
    model->report().generate_report();
    finish_jobs();
    EXPECT_EQ(view.progress, 0);
    EXPECT_FALSE(view.completed);
    EXPECT_EQ(model->context().status(), t("report_failed"));
    const auto errors = view.messages_of(MessageKind::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, t("analysis_failed"));
    EXPECT_EQ(errors[0].text, "日志文件只支持 .asc、.blf 或 .mf4");
}

// A frame too short for a chosen signal: the failure's dialog asks whether to leave such
// frames out; yes makes the same report again without them and says how many were left out.
TEST_F(ModelTest, AShortFrameFailureOffersToLeaveSuchFramesOut) {
    // Both answers run through the same failure: no ends it as a failed report, yes starts the
    // report again.
    for (const bool leave_out : {false, true}) {
        SCOPED_TRACE(leave_out);
        start_with_demo();
        model->analysis().drop_files({temp.write("short.asc",
                                                 "   0.001200 1  100  Rx   d 8 80 0C 3C 26 5A 00 00 00\n"
                                                 "   0.002000 1  100  Rx   d 1 80\n"
                                                 "   0.003000 1  100  Rx   d 8 80 0C 3C 26 5A 00 00 00\n")});
        // The view lives on from one round to the next, so what the first round and the loading
        // recorded is emptied before the report.
        view.messages.clear();
        view.opened.clear();
        view.answer_yes = leave_out;
        view.save_answers = {temp.file("short.html")};
        model->report().generate_report();
        finish_jobs();
        // The second frame of short.asc is the one named: 0.002 s, one data byte, while
        // EngineSpeed needs two. The frames around it are long enough, so exactly one is left out
        // after yes.
        const std::string failure =
            "报文长度不足，无法解析 EngineData.EngineSpeed：0.002 秒 CAN 1 上的报文 0x100 只有 1 字节，需要 2 字节";
        ASSERT_FALSE(view.messages.empty());
        EXPECT_EQ(view.messages[0].title, t("analysis_failed"));
        EXPECT_EQ(view.messages[0].text, t("short_frames_question", {{"error", failure}}));
        // The failure is part of the question, so no separate error box appears, even when the
        // answer is no.
        EXPECT_TRUE(view.messages_of(MessageKind::error).empty());
        EXPECT_EQ(view.completed, leave_out);
        if (leave_out) {
            EXPECT_EQ(view.opened, std::vector<std::string>{temp.file("short.html")});
            EXPECT_NE(model->context().status().find(t("frames_left_out", {{"count", 1}})), std::string::npos)
                << model->context().status();
        } else {
            EXPECT_EQ(model->context().status(), t("report_failed"));
        }
        // The model is closed and destroyed before the next round builds its own, so no worker of
        // this round is left to post into it.
        model->shutdown();
        model.reset();
    }
}

TEST_F(ModelTest, ClosingStopsEveryWorkerAndNoLateEventIsHandled) {
    start_with_demo();
    view.save_answers = {temp.file("report.html")};
    model->report().generate_report();
    model->shutdown();
    EXPECT_EQ(model->jobs().workers_running(), 0u);
    // The report's worker may have posted events before the close; delivering now must not hand
    // them on, or a report would open in a closed window.
    model->deliver_events();
    EXPECT_TRUE(view.opened.empty()) << "nothing is handled after the close";
    EXPECT_TRUE(view.messages.empty());
}

class FolderTargetTest : public ModelTest, public testing::WithParamInterface<OverwriteCase> {};

TEST_P(FolderTargetTest, AFolderNamedAsTheOutputIsRefusedBeforeAnyJobStarts) {
    const OverwriteCase& c = GetParam();
    start_with_demo();
    // For the report, "x" is typed and a folder x.html is in the way, so the check has to look at
    // the name after the extension is set.
    std::filesystem::create_directories(temp.file(c.existing));
    view.save_answers = {temp.file(c.typed)};  // then the dialog is cancelled
    if (c.conversion)
        model->conversion().convert_log();
    else
        model->report().generate_report();
    const auto warnings = view.messages_of(MessageKind::warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, t("output_is_folder"));
    EXPECT_EQ(warnings[0].text, t("output_is_folder_message", {{"name", temp.file(c.existing)}}));
    EXPECT_TRUE(view.overwrite_questions.empty()) << "a folder is never offered for replacing";
    EXPECT_EQ(view.save_requests.size(), 2u) << "asked again for a file name";
    EXPECT_FALSE(model->jobs().busy());
    EXPECT_TRUE(std::filesystem::is_directory(temp.file(c.existing)));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FolderTargetTest,
                         testing::Values(OverwriteCase{"Report", false, "x.html", "x"},
                                         OverwriteCase{"Conversion", true, "x.blf", "x.blf"}),
                         [](const auto& test) { return test.param.name; });

TEST_F(ModelTest, AConversionOntoItsOwnSourceIsRefusedBeforeItStartsInTheWindowsLanguage) {
    start_with_demo();
    model->choose_language("한국어");
    // A copy is converted, so the shared example file is not at risk if the refusal should fail.
    const std::string source = temp.write("run.asc", read_text(example("demo.asc")));
    // The output's name, the source's file: a hard link, which Windows makes without privileges.
    std::filesystem::create_hard_link(source, temp.file("run.blf"));
    model->analysis().type_log_path(source);
    view.save_answers = {temp.file("run.blf")};
    // The target exists, so it could be asked about first. With yes as the answer, the refusal can
    // only come from finding that both names lead to one file, which comparing the paths as text
    // would not show.
    view.overwrite_answers = {true};
    model->conversion().convert_log();
    const auto warnings = view.messages_of(MessageKind::warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, translate("ko", "output_is_input_title"));
    EXPECT_EQ(warnings[0].text, translate("ko", "output_is_input_message", {{"name", temp.file("run.blf")}}));
    EXPECT_FALSE(model->jobs().busy());
    // Opening the link for writing would empty the source as well, so equal content shows that the
    // output was not opened.
    EXPECT_EQ(read_text(source), read_text(example("demo.asc"))) << "the source is untouched";
}

TEST_F(ModelTest, ANewImportClearsTheSearchSoTheCountIsOfTheNewDefinitions) {
    start_with_demo({});
    // With this search left in place, the import below would show no rows although 21 signals are
    // loaded.
    model->analysis().search("no such signal");
    EXPECT_TRUE(view.index_rows.empty());
    model->analysis().drop_files({example("demo.dbc")});
    EXPECT_EQ(model->analysis().search_text(), "");
    EXPECT_EQ(view.search, "") << "the search field is emptied too";
    EXPECT_EQ(view.index_rows.size(), 21u);
}

TEST_F(ModelTest, TheStatusAreaSaysWhileAnUpdateCheckRuns) {
    start();
    model->updates().check_for_updates(false);  // the automatic check: no status line of its own
    // While the check runs, its own indicator is on and the update control is off; both turn round
    // when it ends.
    EXPECT_TRUE(view.controls.update_check);
    EXPECT_FALSE(view.controls.update);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The end of the check arrives as an event, so the loop has to deliver events or the check
    // would seem to run until the deadline. Whether it found an update or failed is not looked at.
    while (model->updates().check_running() && std::chrono::steady_clock::now() < deadline) {
        model->deliver_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(view.controls.update_check);
    EXPECT_TRUE(view.controls.update);
}

TEST_F(ModelTest, EverySignalLeftOutStaysReachableUntilTheNextJob) {
    start_with_demo({"EngineData.EngineSpeed", "BrakeStatus.BrakePedal"});
    view.save_answers = {temp.file("report.html"), temp.file("second.html")};
    model->report().generate_report();
    finish_jobs();
    // The details hold the same text that left_out_text makes for CAN 1, the channel of this
    // report.
    EXPECT_EQ(view.status_details, left_out_text(Language::zh_cn, 1, {"BrakeStatus.BrakePedal"}));
    model->analysis().drop_files({example("demo.asc")});  // a new status line
    EXPECT_NE(view.status, view.status_details);
    EXPECT_FALSE(view.status_details.empty()) << "the next message does not erase it";
    model->report().generate_report();
    // Checked before any event is delivered: the details are emptied at the start of the job, not
    // at its end.
    EXPECT_TRUE(view.status_details.empty()) << "the next job starts afresh";
    // Lets the second job end before the fixture is taken down.
    finish_jobs();
}

TEST_F(ModelTest, AllChannelsDecodeEveryChannelAndAreSavedWithTheState) {
    // Engine data is sent on channel 1, brake status on channel 2: together only on all channels.
    start_with_demo({"EngineData.EngineSpeed", "BrakeStatus.BrakePedal"});
    // On CAN 1 alone the brake signal would be left out, as it is in the test before.
    model->analysis().choose_channel(ChannelChoice::all());
    view.save_answers = {temp.file("report.html")};
    model->report().generate_report();
    EXPECT_EQ(model->context().status(), t("generating_all"));
    finish_jobs();
    EXPECT_TRUE(view.completed);
    EXPECT_EQ(model->context().status(), t("report_ready", {{"name", "report.html"}})) << "nothing left out";
    EXPECT_TRUE(view.status_details.empty());
    const std::string report = read_text(temp.file("report.html"));
    EXPECT_NE(report.find("BrakePedal"), std::string::npos);
    EXPECT_NE(report.find("EngineSpeed"), std::string::npos);

    // The old model goes first; the view is then emptied in place, so the channel seen below can
    // only come from the state file.
    model.reset();
    view = RecordingView{};
    start();
    EXPECT_EQ(view.channel, "all");
}

TEST_F(ModelTest, ASavedSignalSetComesBackForItsDefinitionFileOnly) {
    start_with_demo({"EngineData.EngineSpeed", "BrakeStatus.BrakePedal"});
    // Used in order, one for each save_signal_set() call: cancelled, nothing but spaces, then a
    // name whose outer spaces are trimmed before it is stored.
    view.text_answers = {std::nullopt, "\u3000 ", " Brakes and engine "};
    model->analysis().save_signal_set();  // cancelled
    model->analysis().save_signal_set();  // a blank name
    EXPECT_TRUE(model->analysis().signal_set_names().empty());
    model->analysis().save_signal_set();
    EXPECT_EQ(model->context().status(), t("signal_set_saved", {{"name", "Brakes and engine"}, {"count", 2}}));
    EXPECT_EQ(model->analysis().signal_set_names(), std::vector<std::string>{"Brakes and engine"});

    // The next start: the same definition file, an empty analysis set, the set loaded again.
    model.reset();
    view = RecordingView{};
    start();
    // The analysis set is not part of the saved state, so the signals seen after loading come from
    // the set's own file.
    ASSERT_TRUE(model->analysis().analysis_set().empty());
    model->analysis().load_signal_set("Brakes and engine");
    EXPECT_EQ(view.set_rows, (std::vector<std::string>{"EngineData.EngineSpeed", "BrakeStatus.BrakePedal"}));
    EXPECT_EQ(model->context().status(), t("signal_set_loaded", {{"name", "Brakes and engine"}, {"count", 2}}));

    // Another definition file has sets of its own; one that lacks a signal says so.
    const std::string other =
        temp.write("other.dbc", read_text(example("demo.dbc")) +
                                    "\nBO_ 1999 Extra: 8 Node\n SG_ Only : 0|8@1+ (1,0) [0|255] \"\" Node\n");
    model->analysis().drop_files({other});
    EXPECT_TRUE(model->analysis().signal_set_names().empty());
    model->analysis().search("Only");
    model->analysis().add_signals({0});
    view.text_answers = {"extra"};
    model->analysis().save_signal_set();
    // Going back to demo.dbc brings back its own set and not "extra", which was saved under
    // other.dbc.
    model->analysis().drop_files({example("demo.dbc")});
    EXPECT_EQ(model->analysis().signal_set_names(), std::vector<std::string>{"Brakes and engine"});
    // Stored past the model, because Extra.Only cannot be chosen while demo.dbc is loaded. The
    // model still finds the set, so it reads the file when asked. Of the two keys one is loaded
    // and one counted as missing.
    SignalSetStore(app_locations().signal_sets_path)
        .save(example("demo.dbc"), "mixed", {"Extra.Only", "EngineData.EngineSpeed"});
    model->analysis().load_signal_set("mixed");
    EXPECT_EQ(view.set_rows, std::vector<std::string>{"EngineData.EngineSpeed"});
    EXPECT_EQ(model->context().status(),
              t("signal_set_partly_loaded", {{"name", "mixed"}, {"count", 1}, {"missing", 1}}));
}

TEST_F(ModelTest, AnUnusableSignalSetFileCountsAsNoneAndIsReplacedWhole) {
    start_with_demo({"EngineData.EngineSpeed"});
    // Text that cannot be parsed gives an empty list of names and no failure; the next save writes
    // a whole new file over it.
    temp.write("data/signal_sets.json", "{not json");
    EXPECT_TRUE(model->analysis().signal_set_names().empty());
    view.text_answers = {"one"};
    model->analysis().save_signal_set();
    EXPECT_EQ(model->analysis().signal_set_names(), std::vector<std::string>{"one"});
    EXPECT_TRUE(nlohmann::json::accept(read_text(app_locations().signal_sets_path)));
}

TEST(TimeRange, EmptyMeansNoLimitAndOnlyFiniteNumbersInOrderPass) {
    // The outer optional says whether the input is valid, the inner ones whether there is a limit:
    // two empty fields give a valid range with no limits.
    const auto limits = [](const std::string& start, const std::string& end) { return parse_time_range({start, end}); };
    ASSERT_TRUE(limits("", ""));
    EXPECT_FALSE(limits("", "")->start);
    EXPECT_FALSE(limits("", "")->end);
    ASSERT_TRUE(limits(" 1.5 ", "\u30002e1"));
    // Spaces around a number are trimmed, the wide U+3000 included, and exponents are allowed: 2e1
    // is 20.
    EXPECT_EQ(limits(" 1.5 ", "\u30002e1")->start, 1.5);
    EXPECT_EQ(limits(" 1.5 ", "\u30002e1")->end, 20.0);
    EXPECT_EQ(limits("-0.5", "")->start, -0.5);
    EXPECT_TRUE(limits("3", "3")) << "a range of one instant";
    // Refused are text, a decimal comma, a unit after the number, an end before the start, a
    // number too large for a double, and nan, inf and 0x10, which strtod would accept.
    for (const auto& [start, end] : std::vector<std::pair<std::string, std::string>>{
             {"abc", ""}, {"1,5", ""}, {"", "2s"}, {"5", "2"}, {"1e999", ""}, {"nan", ""}, {"inf", ""}, {"0x10", ""}})
        EXPECT_FALSE(limits(start, end)) << start << " / " << end;
}

TEST_F(ModelTest, TheTimeRangeReachesTheReportIsCheckedFirstAndIsSaved) {
    start_with_demo();
    model->analysis().type_time_range({"5", "2"});
    model->report().generate_report();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].title, t("invalid_time_range"));
    // An unusable range is found while the report can still be refused without asking for a name.
    EXPECT_TRUE(view.save_requests.empty()) << "refused before the save question";

    // A range after the log's last frame leaves the channel without samples.
    model->analysis().type_time_range({"100000", ""});
    view.save_answers = {temp.file("late.html")};
    model->report().generate_report();
    finish_jobs();
    // When no chosen signal has a sample in the range, the job fails as a whole; it does not write
    // a report without data.
    EXPECT_EQ(model->context().status(), t("report_failed"));
    EXPECT_FALSE(std::filesystem::exists(temp.file("late.html")));

    model->analysis().type_time_range({"0", "1.5"});
    view.save_answers = {temp.file("early.html")};
    model->report().generate_report();
    finish_jobs();
    EXPECT_TRUE(view.completed);
    model.reset();
    view = RecordingView{};
    start();
    // The two fields are saved as the texts typed, not as parsed numbers.
    EXPECT_EQ(view.time_range, (TimeRange{"0", "1.5"})) << "saved with the state";
}

TEST(LeftOutText, NamesTheFirstFewAndCountsTheRestOrNamesThemAll) {
    const std::vector<std::string> keys{"A.a", "B.b", "C.c", "D.d", "E.e", "F.f", "G.g"};
    // Five names are given and the other two of the seven are counted.
    EXPECT_EQ(left_out_text(Language::en, 2, keys),
              "No samples on CAN 2, left out of the report: A.a, B.b, C.c, D.d, E.e and 2 more");
    // A limit as large as the list names every key and drops the "and more" ending.
    EXPECT_EQ(left_out_text(Language::en, 2, keys, keys.size()),
              "No samples on CAN 2, left out of the report: A.a, B.b, C.c, D.d, E.e, F.f, G.g");
    // No channel number stands for all channels, so the text speaks of the log and not of a CAN
    // channel.
    EXPECT_EQ(left_out_text(Language::en, std::nullopt, {"A.a"}), "No samples in the log, left out of the report: A.a");
}

TEST_F(ModelTest, TheSavedStateComesBackAtTheNextStart) {
    start_with_demo();
    model->analysis().choose_channel(ChannelChoice::can(2));
    model->choose_language("日本語");
    model.reset();
    view = RecordingView{};
    // Language, channel, log and definitions are each read back from the state file; the view was
    // emptied, so nothing of the first run is left in it.
    start();
    EXPECT_EQ(model->language_code(), "ja");
    EXPECT_EQ(view.channel, "2");
    EXPECT_EQ(view.log_path, example("demo.asc"));
    EXPECT_EQ(model->analysis().definitions().size(), 21u);
    // Loading the definitions again is what the last status line of the start speaks of.
    EXPECT_EQ(model->context().status(), t("definition_indexed", {{"name", "demo.dbc"}, {"count", 21}}));
}

// One identifier, two buses, a file for each: CAN 1's frames are one byte, too short for
// CAN 2's signal, so a signal decoded on the other channel's frames would fail the report.
TEST_F(ModelTest, EachChannelsOwnFileDecodesItsFramesAndComesBackAtTheNextStart) {
    // Identifier 256 is 0x100, the 100 of the log lines. Pedal fills bits 0 to 7, so a one-byte
    // frame is enough for it.
    const std::string body = temp.write("body.dbc", "BO_ 256 Body: 1 X\n SG_ Pedal : 0|8@1+ (1,0) [0|0] \"\" X\n");
    const std::string chassis =
        temp.write("chassis.dbc", "BO_ 256 Chassis: 2 X\n SG_ Speed : 8|8@1+ (1,0) [0|0] \"\" X\n");
    const std::string log = temp.write("two.asc",
                                       "   0.100000 1  100  Rx   d 1 11\n"
                                       "   0.200000 2  100  Rx   d 2 00 22\n"
                                       "   0.300000 1  100  Rx   d 1 12\n");
    start();
    AnalysisModel& analysis = model->analysis();
    // The target has to be chosen before the file comes in, as it decides which channel the file
    // is for. This holds for a drop and for the dialog alike.
    analysis.choose_definition_target(ChannelChoice::can(1));
    analysis.drop_files({body});
    analysis.choose_definition_target(ChannelChoice::can(2));
    view.open_answers = {chassis};
    analysis.select_definition();
    EXPECT_EQ(analysis.definitions().size(), 2u);
    EXPECT_EQ(analysis.definition_path(), "") << "no file for every channel";
    EXPECT_EQ(view.definition_path, chassis) << "the entry shows the chosen channel's file";
    analysis.choose_definition_target(ChannelChoice::can(1));
    EXPECT_EQ(view.definition_path, body);
    analysis.choose_definition_target(ChannelChoice::all());
    EXPECT_EQ(view.definition_path, "");
    ASSERT_EQ(analysis.signal_index().size(), 2u);
    EXPECT_EQ(analysis.signal_index().row(0).signal, "CAN 1: Pedal");
    EXPECT_EQ(analysis.signal_index().row(1).signal, "CAN 2: Speed");
    // The channel label can be searched too, although the key Chassis.Speed does not contain it.
    analysis.search("can 2");
    EXPECT_EQ(view.index_rows, (std::vector<std::string>{"Chassis.Speed"}));
    // Row 0 is Speed while the search is on and Pedal once it is emptied, so the set holds them in
    // the order added, not in index order.
    analysis.add_signals({0});
    analysis.search("");
    analysis.add_signals({0});
    EXPECT_EQ(view.set_rows, (std::vector<std::string>{"Chassis.Speed", "Body.Pedal"}));

    analysis.drop_files({log});
    analysis.choose_channel(ChannelChoice::all());
    view.save_answers = {temp.file("report.html")};
    model->report().generate_report();
    finish_jobs();
    EXPECT_TRUE(view.completed);
    EXPECT_EQ(model->context().status(), t("report_ready", {{"name", "report.html"}})) << "nothing left out";
    const std::string report = read_text(temp.file("report.html"));
    EXPECT_NE(report.find("CAN 1 · Pedal"), std::string::npos) << "the labels tell the channels apart";
    EXPECT_NE(report.find("CAN 2 · Speed"), std::string::npos);

    const std::string saved = read_text(app_state_path);
    EXPECT_NE(saved.find("\"definition_path\": \"\""), std::string::npos) << saved;
    // The files per channel are saved in a list of their own, in channel order, beside the empty
    // path for all channels.
    EXPECT_EQ(load_state().definition_paths, (ChannelDefinitionPaths{body, chassis}));
    model.reset();
    view = RecordingView{};
    start();
    ASSERT_EQ(model->analysis().definitions().size(), 2u);
    // Channels count from 0 in the definitions and from 1 in the window, so CAN 1 is 0 here.
    EXPECT_EQ(model->analysis().definitions()[0].channel, 0);
    EXPECT_EQ(model->analysis().definitions()[1].channel, 1);
    // With a file for each channel, the status names the first one and counts the signals of both.
    EXPECT_EQ(model->context().status(), t("definition_indexed", {{"name", "body.dbc"}, {"count", 2}}));
}

}  // namespace
}  // namespace tolvane::app::test

namespace tolvane::app::test {
namespace {

TEST(NormalizeReportPath, GivesEveryNameAnHtmlExtension) {
    // An .htm or .html ending is kept in any case; another ending is replaced. A dot in a folder
    // name, at the start of the name or at its end begins no extension: "trailing." keeps its dot
    // and becomes "trailing..html". Backslashes separate folders too.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"run.txt", "run.html"},
        {"run", "run.html"},
        {"run.HTM", "run.HTM"},
        {"my.run", "my.html"},
        {"r.Html", "r.Html"},
        {"/a.b/run", "/a.b/run.html"},
        {".hidden", ".hidden.html"},
        {"trailing.", "trailing..html"},
        {"C:\\out\\x.log", "C:\\out\\x.html"},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(normalize_report_path(typed), expected) << typed;
}

TEST(DecodeProgress, MapsFractionsOntoTwelveToEightyTwoAndSendsOnlyRises) {
    DecodeProgress progress;
    // The value is 12 + 70 × fraction, cut to a whole number: 0.014 gives 12.98, so 12, which is
    // no rise; 0.015 gives 13.05, so 13; 0.5 gives 47. The steps share one object, so 0.4, which
    // gives 40, sends nothing after 47. Fractions outside 0 to 1 are clamped.
    const std::vector<std::pair<double, std::optional<int>>> steps{
        {0.014, std::nullopt}, {0.015, 13}, {0.015, std::nullopt}, {0.5, 47},
        {0.4, std::nullopt},   {1.0, 82},   {1.5, std::nullopt},   {-1.0, std::nullopt},
    };
    for (const auto& [fraction, sent] : steps) EXPECT_EQ(progress.advance(fraction), sent) << fraction;

    DecodeProgress beyond;
    EXPECT_EQ(beyond.advance(7.0), 82) << "clamped to the whole";
}

TEST(WindowEventChannel, HandsEventsOutInTheirOrderAndWakesOnlyAnIdleWindow) {
    int wakes = 0;
    // Counts the wakes, which the channel makes on the thread that posts.
    WindowEventChannel channel([&] { ++wakes; });
    channel.post(JobProgress{8});
    channel.post(JobEnded{ReportOutput{"r.html", {}}});
    EXPECT_EQ(wakes, 1) << "one wake delivers everything posted before the window runs";
    auto events = channel.take_all();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<JobProgress>(events[0]).percent, 8);
    EXPECT_EQ(std::get<ReportOutput>(std::get<JobEnded>(events[1]).result).report_path, "r.html");
    // Taking the events also ends the wait for the window, so the next post has to wake it again
    // and the count goes to 2.
    EXPECT_TRUE(channel.take_all().empty());
    channel.post(JobProgress{12});
    EXPECT_EQ(wakes, 2);
}

TEST(OwnedWorkers, StopAndJoinAsksEveryWorkerToStopAndWaitsForAll) {
    OwnedWorkers workers;
    // Atomic because three workers count on it at once.
    std::atomic<int> stopped = 0;
    for (int i = 0; i < 3; ++i)
        workers.start([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Counted as the last step of each worker, so a stop that returned before all had
            // ended could leave fewer than 3.
            ++stopped;
        });
    EXPECT_EQ(workers.running(), 3u);
    workers.stop_and_join();
    EXPECT_EQ(stopped, 3);
    EXPECT_EQ(workers.running(), 0u);
}

}  // namespace
}  // namespace tolvane::app::test

namespace tolvane::app::test {
namespace {

// An ASC log long enough that decoding it takes a while: the demo's frames, repeated.
std::string long_log(const tolvane::test::TempDir& temp) {
    std::string path = temp.file("long.asc");
    std::ofstream log(path);
    log << "date Wed Aug 23 10:23:45.123 am 2023\nbase hex  timestamps absolute\nBegin Triggerblock\n";
    char line[96];
    // One frame each millisecond: i = 1234 is written as 1.234000. In all the log covers 400
    // seconds.
    for (int i = 0; i < 400000; ++i) {
        std::snprintf(line, sizeof line, "   %d.%06d 1  100             Rx   d 8 80 0C 3C 26 5A 00 00 00\n", i / 1000,
                      (i % 1000) * 1000);
        log << line;
    }
    log << "End TriggerBlock\n";
    // The stream is closed when the function returns, so the file is complete before the caller
    // reads it.
    return path;
}

TEST_F(ModelTest, ClosingDuringAReportJobStopsItAndLeavesNoReportOrTemporaryFile) {
    start_with_demo();
    model->analysis().type_log_path(long_log(temp));
    // A folder of its own for the output, so that anything left behind by the job shows up in the
    // check for an empty folder.
    std::filesystem::create_directories(temp.file("reports"));
    view.save_answers = {temp.file("reports/r.html")};
    model->report().generate_report();
    ASSERT_EQ(model->jobs().running(), JobKind::report);
    const auto asked = std::chrono::steady_clock::now();
    // Shutdown waits for the worker, so the time measured below includes how long the job takes to
    // notice the stop.
    model->shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5)) << "stopped, not run to its end";
    EXPECT_EQ(model->jobs().workers_running(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(temp.file("reports"))) << "no report and no temporary file";
}

TEST_F(ModelTest, ClosingDuringAConversionStopsItWithoutAnnouncingIt) {
    start_with_demo();
    model->analysis().type_log_path(long_log(temp));
    view.save_answers = {temp.file("long.blf")};
    model->conversion().convert_log();
    ASSERT_EQ(model->jobs().running(), JobKind::conversion);
    model->shutdown();
    EXPECT_EQ(model->jobs().workers_running(), 0u);
    model->deliver_events();
    EXPECT_TRUE(view.messages.empty()) << "neither a result nor a failure is shown";
    // A finished conversion makes its output the current log; a stopped one must leave the path at
    // the source.
    EXPECT_EQ(model->analysis().log_path(), temp.file("long.asc")) << "the unfinished output is not the current log";
}

struct CancelCase {
    std::string name;
    bool conversion;
    std::string output;
    bool parts = false;  // the log is a recording in two files
};

class CancelTest : public ModelTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, ACancelledJobLeavesThePreviousOutputAndNothingElse) {
    const CancelCase& c = GetParam();
    start_with_demo();
    const std::string log = long_log(temp);
    if (c.parts)
        model->analysis().drop_files({log, temp.write("long_2.asc", read_text(log))});
    else
        model->analysis().type_log_path(log);
    std::filesystem::create_directories(temp.file("out"));
    // The target exists already, so the job starts only after the yes to the overwrite question,
    // and the old content shows whether the job touched it.
    temp.write("out/" + c.output, "previous output");
    view.save_answers = {temp.file("out/" + c.output)};
    view.overwrite_answers = {true};
    if (c.conversion)
        model->conversion().convert_log();
    else
        model->report().generate_report();
    ASSERT_TRUE(model->jobs().busy());
    // This only asks for the stop. Unlike after a shutdown, events are still handled, so the job's
    // end is delivered in finish_jobs() and sets the cancelled status.
    model->jobs().cancel();
    finish_jobs();
    EXPECT_EQ(read_text(temp.file("out/" + c.output)), "previous output");
    // The one entry is the previous output. An unfinished result must neither replace it nor stay
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.file("out")), {}), 1) << "no temporary file";
    EXPECT_EQ(model->context().status(), t(c.conversion ? "cancel_conversion" : "cancel_report"));
    EXPECT_EQ(view.progress, 0);
    EXPECT_TRUE(view.controls.generate);
    EXPECT_TRUE(view.messages.empty()) << "neither a result nor a failure is shown";
    EXPECT_TRUE(view.opened.empty());
    EXPECT_EQ(model->analysis().log_path(), temp.file("long.asc"));
}

INSTANTIATE_TEST_SUITE_P(Jobs, CancelTest,
                         testing::Values(CancelCase{"Report", false, "r.html"},
                                         CancelCase{"Conversion", true, "long.blf"},
                                         CancelCase{"ReportOfParts", false, "r.html", true},
                                         CancelCase{"ConversionOfParts", true, "long.blf", true}),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace tolvane::app::test
