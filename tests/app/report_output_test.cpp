// The window's report job never writes over its own inputs: a report path that is the log
// or the definition file, under another name, fails before anything is read or written,
// with the command line's failure said in the window's language. A stop leaves no report.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <iterator>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/owned_workers.hpp"
#include "app/core/report_job.hpp"
#include "common/file_io.hpp"
#include "definitions/load_definitions.hpp"
#include "i18n/failure_messages.hpp"
#include "temp_dir.hpp"

namespace tolvane::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLog = "base hex  timestamps absolute\n   0.010000 1  100  Rx   d 2 10 00\n";
constexpr const char* kDbc = "BO_ 256 Engine: 2 ECU\n SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" Vector__XXX\n";

TEST(ReportJobOutput, ReportOverAnInputIsRefusedBeforeAnythingIsWritten) {
    test::TempDir dir;
    const std::string log = dir.write("drive.asc", kLog);
    const std::string dbc = dir.write("signals.dbc", kDbc);
    std::vector<std::string> outputs = {log};
#ifndef _WIN32  // links need privileges there
    fs::create_symlink(log, dir.file("log-link.html"));
    fs::create_symlink(dbc, dir.file("definition-link.html"));
    outputs.push_back(dir.file("log-link.html"));
    outputs.push_back(dir.file("definition-link.html"));
#endif
    fs::create_hard_link(dbc, dir.file("definition-hard.html"));
    outputs.push_back(dir.file("definition-hard.html"));
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        std::vector<int> progress;
        std::exception_ptr failure;
        try {
            run_report_job(
                {.log_paths = {log}, .report_path = output, .language = Language::en, .definition_paths = {dbc}},
                JobContext(std::stop_token(), [&](int percent) { progress.push_back(percent); }));
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_TRUE(progress.empty()) << "no progress: nothing was read";
        ASSERT_TRUE(failure);
        EXPECT_EQ(render_failure("zh-CN", failure, "analysis_failure"), "输出文件不能是输入文件：" + output);
        EXPECT_EQ(render_failure("en", failure, "analysis_failure"),
                  "The output file must not be one of the input files: " + output);
        EXPECT_EQ(read_file(log), kLog);
        EXPECT_EQ(read_file(dbc), kDbc);
    }
}

// A Cancel or a close that comes once the samples are decoded, while the report is written,
// still ends the job without a report, and the one there before stays.
TEST(ReportJobOutput, AStopWhileTheReportIsWrittenLeavesTheOneBefore) {
    test::TempDir dir;
    const std::string log = dir.write("drive.asc", kLog);
    const std::string dbc = dir.write("signals.dbc", kDbc);
    std::filesystem::create_directory(dir.file("reports"));
    const std::string report = dir.write("reports/drive.html", "the report before");
    std::stop_source stop;
    const JobContext context(stop.get_token(), [&](int percent) {
        if (percent == kReportWritingProgress) stop.request_stop();
    });
    const SignalDefinitions definitions = load_definitions(dbc);
    EXPECT_THROW(run_report_job({.log_paths = {log},
                                 .chosen = definitions,
                                 .definitions = definitions,
                                 .report_path = report,
                                 .language = Language::en,
                                 .definition_paths = {dbc}},
                                context),
                 WorkerStopped);
    EXPECT_EQ(read_file(report), "the report before");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("reports")), {}), 1) << "no temporary file";
}

}  // namespace
}  // namespace tolvane::app
