// The failures of the window, each met the way a user meets it (a file dropped, a report
// or conversion started, an update checked or fetched from a real HTTPS server on
// loopback, a start that cannot open its log), with the window started in a saved
// language: the error box's title and text are in that language. In zh-CN the text is
// the failure's own message, which the command line prints too.
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/resources.hpp"
#include "app/window/desktop_entry.hpp"
#include "scoped_environment.hpp"
#include "update_test_support.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

namespace fs = std::filesystem;
using tolvane::test::manifest_body;
using tolvane::test::reply;
using tolvane::test::sha256_hex;
using tolvane::test::test_authority;

// Runs a table of failures through one parameterized test, once for each language a case has text
// for. The test saves the language, lets the case's function start the window and cause the
// failure, and then compares the one recorded error box with the expected title and text. The
// cases act through the fixture reference they are given, using its scratch folder, scripted
// dialog answers, HTTPS server and update client. Answers and server replies must be in place
// before the action that uses them.
class FailureLanguageTest;

// One failure of the table. The keys of its text map also decide which languages it runs in, so
// adding a text adds a test.
struct FailureCase {
    const char* name;
    // Makes the window fail once, the window's language already saved.
    std::function<void(FailureLanguageTest&)> provoke;
    // When the first character is the terminator, the test takes the title from the start-up table
    // instead of the translations.
    const char* title_key;  // of the error box
    // The box's text by language; {dir} is the scratch folder, {log} the program's log file.
    std::map<std::string, std::string> texts;
};

// Points into the static table of cases, which outlives the test parameters made from it.
struct LanguageRow {
    const FailureCase* failure;
    std::string language;
};

// GoogleTest finds this by argument-dependent lookup and prints it in place of the row's raw
// bytes, so it has to stay in the namespace of the row's type.
void PrintTo(const LanguageRow& row, std::ostream* out) { *out << row.failure->name << " in " << row.language; }

class FailureLanguageTest : public WindowTest, public testing::WithParamInterface<LanguageRow> {
public:
    // The manifest's address is known only once the server member exists, so it is set here in the
    // body, before any case starts the window.
    FailureLanguageTest() {
        qputenv("TOLVANE_CAN_UPDATE_MANIFEST_URL", QByteArray::fromStdString(server.url("/latest.json")));
        // The program's own version is on offer by default, so the check after start finds nothing
        // newer. A case that needs another answer publishes again.
        publish(app_version);
        update_opener = &opener;
    }
    // Members of this class are destroyed before those of the base, so without this reset the
    // window would outlive both the server and the opener.
    ~FailureLanguageTest() override { window.reset(); }  // before the server and the client it talks through

    // The checksum belongs to the body "x", which no case here serves as the installer: the one
    // download is answered with 404.
    void publish(const std::string& version) {
        server.on("/latest.json", reply(200, manifest_body(version, server.url("/Setup.exe"), sha256_hex("x"))));
    }
    // The window after its automatic update check has ended.
    void start_idle() {
        start();
        // Waits for the check to begin before waiting for its end. The second wait alone could
        // succeed before the check had started, and a case would then change the manifest under
        // it.
        ASSERT_TRUE(wait_until([&] { return model().updates().check_running(); })) << "the check after start";
        ASSERT_TRUE(wait_until([&] { return !model().updates().check_running(); }));
    }
    void press(const char* button) { QTest::mouseClick(widget(button), Qt::LeftButton); }

    // The examples' log and definitions chosen, every engine speed signal collected.
    void prepare_report() {
        // The answer is queued before the press, because the click is what opens the file dialog.
        dialogs.open_answers.push_back(temp.write("demo.asc", read_text(example_path("demo.asc"))));
        press("browse_button");
        model().analysis().drop_files({temp.write("demo.dbc", read_text(example_path("demo.dbc")))});
        model().analysis().search("EngineSpeed");
        // Selects each row that the search left in the list: with three rows the selection is 0,
        // 1, 2.
        std::vector<int> rows(static_cast<std::size_t>(row_count("signal_list")));
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
        choose_rows("signal_list", rows);
        press("add_button");
    }

    tolvane::test::TestServer server{test_authority().server_identity()};
    HttpsOpener opener{{test_authority().ca_file(), std::chrono::milliseconds(5000)}};
    // Stays empty except in the start-up case, and while it is empty the test skips its last
    // check.
    std::string cause;  // the system's text of a failure that has no words of its own
    tolvane::test::ScopedEnvironment environment;
};

std::string filled(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
        const std::string placeholder = "{" + name + "}";
        // The search resumes behind the inserted value, so a value that contains its own
        // placeholder cannot loop forever. With dir as /tmp/a, "{dir}/r.html" becomes
        // "/tmp/a/r.html".
        for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

// Built once on first use and not changed afterwards, so the rows may keep pointers to its
// elements.
const std::vector<FailureCase>& failure_cases() {
    static const std::vector<FailureCase> all{
        {"BadDbcLine",
         [](FailureLanguageTest& t) {
             t.start();
             // The word "fast" stands where the signal's factor belongs, on the second line of the
             // file, hence the ":2" in the expected texts.
             t.model().analysis().drop_files(
                 {t.temp.write("bad.dbc", "BO_ 100 Msg: 8 Gateway\n SG_ Speed : 0|8@1+ (fast,0)\n")});
         },
         "definition_error",
         {{"zh-CN", "{dir}/bad.dbc:2 的信号定义无效：无法将“fast”读作数值"},
          {"en", "{dir}/bad.dbc:2: invalid signal definition: \"fast\" cannot be read as a number"},
          {"ja", "{dir}/bad.dbc:2 の信号定義が無効です: 「fast」を数値として読み取れません"},
          {"ko", "{dir}/bad.dbc:2의 신호 정의가 올바르지 않습니다: \"fast\"을(를) 숫자로 읽을 수 없습니다"}}},
        {"BadXlsxRow",
         [](FailureLanguageTest& t) {
             t.start();
             t.model().analysis().drop_files({tolvane::test::data_path("xlsx/err_start_bit_text.xlsx")});
         },
         "definition_error",
         {{"en", "XLSX row 2: start_bit is not a valid integer: abc"},
          {"ja", "XLSX の 2 行目: start_bit が有効な整数ではありません: abc"},
          {"ko", "XLSX 2행: start_bit 값이 올바른 정수가 아닙니다: abc"}}},
        {"NoSamplesOnTheChannel",
         [](FailureLanguageTest& t) {
             t.start();
             t.prepare_report();
             t.model().analysis().choose_channel(ChannelChoice::can(3));  // the example log has no frames there
             t.dialogs.save_answers.push_back(t.temp.file("report.html"));
             t.press("generate_button");
             ASSERT_TRUE(t.job_finished());
         },
         "analysis_failed",
         {{"en", "CAN 3 has no messages that match the selected signals."},
          {"ja", "選択した CAN 3 には、現在の信号に一致するメッセージがありません。"},
          {"ko", "선택한 CAN 3에 현재 신호와 일치하는 메시지가 없습니다."}}},
        {"ConversionSourceRefused",
         [](FailureLanguageTest& t) {
             t.start();
             // The extension .log is none of the three source formats that the expected texts
             // name.
             t.dialogs.open_answers.push_back(t.temp.write("capture.log", "0.1 1 100 Rx d 1 00\n"));
             t.dialogs.save_answers.push_back(t.temp.file("capture.asc"));
             t.press("convert_button");
             ASSERT_TRUE(t.job_finished());
         },
         "conversion_failed",
         {{"en", "Only .asc, .blf and .mf4 logs can be converted, into .asc or .blf"},
          {"ja", "変換できるログは .asc、.blf、.mf4 形式のみで、出力は .asc または .blf です"},
          {"ko", "로그 변환은 .asc, .blf, .mf4 원본만 지원하며 출력은 .asc 또는 .blf입니다"}}},
        {"ReportNotOpened",
         [](FailureLanguageTest& t) {
             // A stand-in opener that finds no application for the report.
             fs::create_directories(t.temp.file("bin"));
             // The exit status 3 comes back in the expected texts, so the two must change
             // together.
             const std::string opener = t.temp.write("bin/xdg-open", "#!/bin/sh\nexit 3\n");
             // A newly written file is not executable, and the script has to be run as a program.
             fs::permissions(opener, fs::perms::owner_all);
             // The scratch folder comes first, so this script is found before an installed
             // xdg-open. The system folders stay for the other programs a run may need.
             t.environment.set("PATH", t.temp.file("bin") + ":/usr/bin:/bin");
             t.dialogs.platform_opener = true;
             t.start();
             t.prepare_report();
             t.dialogs.save_answers.push_back(t.temp.file("r.html"));
             t.press("generate_button");
             ASSERT_TRUE(t.job_finished());
         },
         "open_error",
         {{"en",
           "Unable to open the report with the default application:\nxdg-open ended with status 3: '{dir}/r.html'"},
          {"ja",
           "既定のアプリケーションでレポートを開けません：\nxdg-open が終了コード 3 で終了しました: '{dir}/r.html'"},
          {"ko",
           "기본 응용 프로그램으로 보고서를 열 수 없습니다:\nxdg-open이(가) 종료 코드 3(으)로 끝났습니다: "
           "'{dir}/r.html'"}}},
        {"UpdateManifestInvalid",
         [](FailureLanguageTest& t) {
             // The automatic check must be over before the bad version is published. Otherwise
             // that check could read it, and the failure would not come from the button.
             t.start_idle();
             t.publish("2.0.0-beta");
             t.press("update_button");
             ASSERT_TRUE(t.wait_until([&] { return !t.model().updates().check_running(); }));
         },
         "update_check_failed",
         {{"en", "Invalid version number: 2.0.0-beta"},
          {"ja", "無効なバージョン番号です: 2.0.0-beta"},
          {"ko", "올바르지 않은 버전 번호: 2.0.0-beta"}}},
        {"DownloadFailed",
         [](FailureLanguageTest& t) {
             t.publish("9.9.9");  // offered after start; the answer is yes
             t.server.on("/Setup.exe", reply(404, "gone"));
             t.start_idle();
             ASSERT_TRUE(t.wait_until([&] { return !t.model().updates().download_running(); }));
         },
         "update_download_failed",
         {{"en", "Unable to download the installer"},
          {"ja", "インストーラーをダウンロードできませんでした"},
          {"ko", "설치 프로그램을 다운로드할 수 없습니다"}}},
        {"StartUpWithoutItsLog",
         [](FailureLanguageTest& t) {
             // A folder cannot be created where a file already has the name, so an existing log
             // file is removed first.
             fs::remove(app_log_path);
             fs::create_directories(app_log_path);  // a folder where the log file belongs
             // Built as main() receives them: a writable name, and a null pointer after the last
             // argument.
             int argc = 1;
             char name[] = "tolvane-can";
             char* argv[] = {name, nullptr};
             testing::internal::CaptureStderr();
             // The fixture's window is not started in this case. The whole program start runs
             // here, reports through the same scripted dialogs and has to end with exit code 1.
             EXPECT_EQ(run_desktop(argc, argv, t.dialogs), 1);
             testing::internal::GetCapturedStderr();
             try {
                 configure_logging(app_log_path);  // the same failure again, for the system's words
                 ADD_FAILURE() << "a folder was opened as the log";
             } catch (const std::exception& error) {
                 t.cause = error.what();
             }
         },
         "",  // titled with the program's name
         {{"zh-CN", "无法打开日志文件：这是一个文件夹，不是文件：{log}（系统：[Errno 21] Is a directory）"},
          {"en",
           "Could not open the log file: This is a folder, not a file: {log} (system: [Errno 21] Is a directory)"},
          {"ja",
           "ログファイルを開けませんでした: ファイルではなくフォルダーです: {log}（システム: [Errno 21] Is a "
           "directory）"},
          {"ko", "로그 파일을 열 수 없습니다: 파일이 아니라 폴더입니다: {log} (시스템: [Errno 21] Is a directory)"}}},
    };
    return all;
}

// Needs an entry for each language of the start-up case, since the lookup throws on a missing one.
const std::map<std::string, std::string> kStartUpTitles{
    {"zh-CN", "Tolvane CAN 启动失败"},
    {"en", "Tolvane CAN could not start"},
    {"ja", "Tolvane CAN を起動できませんでした"},
    {"ko", "Tolvane CAN을(를) 시작할 수 없습니다"},
};

// Two cases have four languages and six have three, which gives 26 rows.
std::vector<LanguageRow> language_rows() {
    std::vector<LanguageRow> rows;
    for (const FailureCase& failure : failure_cases())
        for (const auto& [language, text] : failure.texts) rows.push_back({&failure, language});
    return rows;
}

TEST_P(FailureLanguageTest, TheErrorBoxSpeaksTheWindowsLanguage) {
    const FailureCase& failure = *GetParam().failure;
    const std::string& language = GetParam().language;
    // Saved before the case runs, because the window has to start in this language. For English
    // the state is {"language": "en"}.
    write_state(R"({"language": ")" + language + "\"}");
    failure.provoke(*this);
    // A fatal assertion inside the case leaves only the case's own function, so the test has to
    // stop here itself.
    if (HasFatalFailure()) return;

    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u) << "one box";
    const std::string title = *failure.title_key ? translate(language, failure.title_key) : kStartUpTitles.at(language);
    EXPECT_EQ(errors[0].title, title);
    // Catches a translation that falls back to the Chinese title, which the comparison above would
    // accept because both sides come from the same lookup.
    if (*failure.title_key && language != "zh-CN") {
        EXPECT_NE(errors[0].title, translate("zh-CN", failure.title_key)) << "a title of its own";
    }
    EXPECT_EQ(errors[0].text, filled(failure.texts.at(language), {{"dir", temp.path()}, {"log", app_log_path}}));
    if (!cause.empty()) {
        EXPECT_NE(cause.find(app_log_path), std::string::npos) << "the system's text names the log: " << cause;
    }
}

// GoogleTest allows no hyphen in a test name, so "BadDbcLine_zh-CN" becomes "BadDbcLine_zhCN".
INSTANTIATE_TEST_SUITE_P(Failures, FailureLanguageTest, testing::ValuesIn(language_rows()), [](const auto& test) {
    std::string name = std::string(test.param.failure->name) + "_" + test.param.language;
    std::erase(name, '-');
    return name;
});

}  // namespace
}  // namespace tolvane::app::test
