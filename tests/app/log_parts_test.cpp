// A recording in several files through the window's model: chosen together, dropped or handed
// to the window, the parts are one log for the report and the conversion, and come back with
// the saved state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/main_window_model.hpp"
#include "i18n/app_text.hpp"
#include "log_readers/log_files.hpp"
#include "model_fixture.hpp"
#include "recording_parts.hpp"
#include "recording_view.hpp"
#include "scoped_environment.hpp"
#include "temp_dir.hpp"

namespace tolvane::app::test {
namespace {

// Drives the window's model with one drive recorded in three files of different formats. Logs come
// in by dialog, by drop or as the window's arguments; the model orders them by name, drops repeats
// and hands the whole list to the report or the conversion. Answers to dialogs are put into the
// view before the call that asks for them, and finish_jobs() has to run before the output or the
// final status is read.
class LogPartsTest : public ModelFixture {
protected:
    // The demo definitions with EngineSpeed in the analysis set.
    AnalysisModel& start_with_engine_speed() {
        start();
        AnalysisModel& analysis = model->analysis();
        analysis.drop_files({example("demo.dbc")});
        // add_signals takes rows of the filtered index, so the search must come first to make
        // EngineSpeed row 0; emptying the search afterwards shows the whole index again.
        analysis.search("EngineData.EngineSpeed");
        analysis.add_signals({0});
        analysis.search("");
        return analysis;
    }

    const tolvane::test::RecordingParts parts = tolvane::test::write_recording_parts(temp);
};

TEST_F(LogPartsTest, PartsChosenTogetherAreOneRecordingInTheReport) {
    AnalysisModel& analysis = start_with_engine_speed();
    view.open_many_answers = {{parts.mf4, parts.asc, parts.blf, parts.asc}};  // in any order, one twice
    analysis.select_log();
    EXPECT_EQ(view.log_paths, parts.all()) << "each file once, in order of their names";
    EXPECT_EQ(analysis.log_paths(), parts.all());
    EXPECT_EQ(view.status, t("log_parts_ready", {{"name", "drive_1.asc"}, {"count", 3}}));

    // Only the third part's frames lie in this range: the report reads every part, timed
    // from the earliest start.
    analysis.type_time_range({std::to_string(tolvane::test::kThirdPartFirstFrame - 0.1), ""});
    view.save_answers = {temp.file("report.html")};
    model->report().generate_report();
    ASSERT_EQ(view.save_requests.size(), 1u);
    EXPECT_EQ(view.save_requests[0].initial_name, t("report_file", {{"name", "drive_1"}}));
    finish_jobs();
    ASSERT_TRUE(view.completed) << view.status;
    const std::string report = read_text(temp.file("report.html"));
    EXPECT_NE(report.find("<title>CAN signals: drive_1.asc · 3 parts · CAN 1</title>"), std::string::npos);
    EXPECT_NE(report.find("2023-08-2"), std::string::npos) << "absolute times from the recording's start";

    // A part that is gone: the report is refused before the save question.
    std::filesystem::remove(parts.blf);
    // Emptied so that the single message counted below is the refusal and not one left by the
    // finished report.
    view.messages.clear();
    model->report().generate_report();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].title, t("missing_log"));
    // Still the request of the first report; it would be 2 had the save question been asked again.
    EXPECT_EQ(view.save_requests.size(), 1u);
}

TEST_F(LogPartsTest, TheTitleNamesTheEarliestPartWhateverTheNames) {
    // Named so that the latest part comes first by name.
    const std::string early = temp.write("b_early.asc", read_text(parts.asc));
    const std::string late = temp.write("a_late.asc", read_text(temp.file("drive_2_source.asc")));
    AnalysisModel& analysis = start_with_engine_speed();
    analysis.drop_files({early, late});
    // The list goes by name, so a_late.asc is first, while the report's title goes by start time
    // and names b_early.asc.
    EXPECT_EQ(view.log_paths, (std::vector<std::string>{late, early}));
    view.save_answers = {temp.file("report.html")};
    model->report().generate_report();
    finish_jobs();
    ASSERT_TRUE(view.completed) << view.status;
    EXPECT_NE(read_text(temp.file("report.html")).find("<title>CAN signals: b_early.asc · 2 parts · CAN 1</title>"),
              std::string::npos);
}

TEST_F(LogPartsTest, AShortFrameInALaterPartIsLeftOutOfTheReportMadeAgain) {
    AnalysisModel& analysis = start_with_engine_speed();
    // A frame of 0x100 with a single data byte, while EngineSpeed needs two, so the first attempt
    // at the report fails and asks. The date line gives this part a start of its own, as the other
    // parts have.
    const std::string short_part =
        temp.write("drive_4.asc", "date Sat Aug 26 10:00:00 2023\n   0.500000 1  100  Rx   d 1 80\n");
    analysis.drop_files({parts.asc, parts.blf, short_part});
    // Yes to the question starts a second job, so finish_jobs() below has to see both the failed
    // report and the one made again.
    view.answer_yes = true;
    view.save_answers = {temp.file("report.html")};
    model->report().generate_report();
    finish_jobs();
    ASSERT_FALSE(view.messages.empty());
    EXPECT_EQ(view.messages[0].title, t("analysis_failed")) << "the question";
    ASSERT_TRUE(view.completed) << view.status;
    EXPECT_NE(view.status.find(t("frames_left_out", {{"count", 1}})), std::string::npos) << view.status;
    EXPECT_NE(read_text(temp.file("report.html")).find("<title>CAN signals: drive_1.asc · 3 parts · CAN 1</title>"),
              std::string::npos)
        << "made again from every part";
}

TEST_F(LogPartsTest, TheListOfPartsIsSavedAndComesBackAndTypingAPathMakesItOneLog) {
    AnalysisModel& analysis = start().analysis();
    analysis.drop_files(parts.all());
    const std::string state = read_text(app_state_path);
    // The file is compared as text, so the path goes through dump() to get the same quotes and
    // escapes, such as doubled backslashes in a Windows path.
    EXPECT_NE(state.find("\"log_path\": " + nlohmann::json(parts.asc).dump()), std::string::npos)
        << "an older program reads the first part";
    EXPECT_NE(state.find("\"log_parts\": ["), std::string::npos) << state;

    // With an empty view, the paths seen after start() can only have come from the state file.
    view = RecordingView{};
    start();
    EXPECT_EQ(view.log_paths, parts.all());
    EXPECT_EQ(model->analysis().log_paths(), parts.all());

    model->analysis().type_log_path(temp.file("typed.asc"));
    EXPECT_EQ(view.log_paths, std::vector<std::string>{temp.file("typed.asc")}) << "the card lists one log again";
    model->analysis().choose_channel(ChannelChoice::can(2));  // saves
    // The key itself has to be gone, so that the next start restores the one typed path.
    EXPECT_EQ(read_text(app_state_path).find("log_parts"), std::string::npos);
    view = RecordingView{};
    start();
    EXPECT_EQ(view.log_paths, std::vector<std::string>{temp.file("typed.asc")});
}

TEST_F(LogPartsTest, DroppedOrHandedOverTheLogsAreThePartsAndTheDefinitionFileGoesToItsCard) {
    AnalysisModel& analysis = start().analysis();
    analysis.drop_files({parts.blf, example("demo.dbc"), parts.asc});
    EXPECT_EQ(view.log_paths, (std::vector<std::string>{parts.asc, parts.blf}));
    EXPECT_EQ(analysis.definitions().size(), 21u);
    EXPECT_EQ(view.status, t("log_parts_ready", {{"name", "drive_1.asc"}, {"count", 2}}));

    // A new drop replaces the list of logs, it does not add to it.
    analysis.drop_files({parts.mf4, parts.mf4});
    EXPECT_EQ(view.log_paths, std::vector<std::string>{parts.mf4}) << "one file dropped twice is one log";
    EXPECT_EQ(view.status, t("log_ready", {{"name", "drive_3.mf4"}}));

    const std::string second = temp.write("second.dbc", read_text(example("demo.dbc")));
    // Two definition files refuse the drop as a whole: parts.asc is not taken either, and the MF4
    // file stays the log.
    analysis.drop_files({example("demo.dbc"), second, parts.asc});
    EXPECT_EQ(view.status, t("drop_refused_many")) << "which channel would the second file be for?";
    EXPECT_EQ(view.log_paths, std::vector<std::string>{parts.mf4});

    // The window's arguments: each file alone, the logs together.
    analysis.open_files({parts.mf4, temp.file("missing.dbc"), parts.asc});
    EXPECT_EQ(view.log_paths, (std::vector<std::string>{parts.asc, parts.mf4})) << "a missing file keeps the logs";
}

TEST_F(LogPartsTest, TheConversionJoinsThePartsIntoOneLogOfAFormatOneOfThemConvertsTo) {
    AnalysisModel& analysis = start().analysis();
    analysis.drop_files({parts.asc, parts.blf});
    view.save_answers = {parts.blf};  // one of the parts
    // Agreeing to replace the file is not enough: the output is still compared with each part, and
    // no job starts.
    view.overwrite_answers = {true};
    model->conversion().convert_log();
    ASSERT_EQ(view.save_requests.size(), 1u);
    EXPECT_EQ(view.save_requests[0].initial_name, "drive_1.blf");
    std::vector<std::string> offered;
    for (const FileType& type : view.save_requests[0].file_types) offered.push_back(type.patterns);
    EXPECT_EQ(offered, (std::vector<std::string>{"*.blf", "*.asc", "*.*"})) << "ASC goes to BLF, BLF to ASC";
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].title, t("output_is_input_title"));
    EXPECT_EQ(model->jobs().running(), JobKind::none);

    analysis.drop_files(parts.all());
    view.save_answers = {temp.file("joined.asc")};
    model->conversion().convert_log();
    // The source names the formats of the parts in list order, joined by plus signs.
    EXPECT_EQ(view.status, t("converting", {{"source", ".ASC+.BLF+.MF4"}, {"target", ".ASC"}}));
    finish_jobs();
    EXPECT_EQ(view.log_paths, std::vector<std::string>{temp.file("joined.asc")}) << "the output is the log now";
    EXPECT_EQ(view.messages.back().text, t("conversion_result", {{"name", "joined.asc"}, {"count", 6}}));
    FrameSourcePtr frames = parse_log(temp.file("joined.asc"));
    std::vector<double> times;
    CanFrame frame;
    while (frames->next(frame)) times.push_back(frame.timestamp);
    ASSERT_EQ(times.size(), 6u);
    EXPECT_TRUE(std::ranges::is_sorted(times));
    // The first frame lies at 0.5 s and the last one 1.0 s after the third part's first frame, so
    // the span is the constant plus 0.5. Comparing a difference keeps the check independent of
    // where the joined log puts its zero.
    EXPECT_NEAR(times.back() - times.front(), tolvane::test::kThirdPartFirstFrame + 1.0 - 0.5, 1e-3);
}

}  // namespace
}  // namespace tolvane::app::test
