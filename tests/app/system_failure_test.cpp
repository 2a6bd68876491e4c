// What the operating system says when a write fails, met through the model as a user meets it
// (a report written onto a full device, below a file, into a folder that refuses it; a
// conversion onto a full device; the window's state saved where a folder stands): the cause
// reads in the window's language, zh-CN included, with the system's own text after it in
// parentheses.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/main_window_model.hpp"
#include "i18n/app_text.hpp"
#include "i18n/language.hpp"
#include "recording_view.hpp"
#include "scoped_environment.hpp"
#include "temp_dir.hpp"

namespace tolvane::app::test {
namespace {

#ifndef _WIN32  // devices, file modes and owners as POSIX systems have them

namespace fs = std::filesystem;

std::string example(const std::string& name) { return std::string(TOLVANE_SOURCE_ROOT) + "/examples/" + name; }

enum class Writer { report, conversion, state };

struct Prepared {
    std::string target;   // the report's or the conversion's; unused for the window's state
    std::string subject;  // what the system's failure names
};

struct SystemCase {
    const char* name;
    Writer writer;
    // Prepares the failure in `dir`.
    std::function<Prepared(const tolvane::test::TempDir& dir)> prepare;
    // zh-CN, en, ja, ko; {path} is the failure's subject.
    std::array<std::string, 4> texts;
};

// The report's folder refuses a new file: for root, which writes anywhere, a file planted by
// another user in a sticky folder open to all, which the writer refuses as the kernel would.
Prepared refused_target(const tolvane::test::TempDir& dir) {
    const std::string folder = dir.file("shared");
    fs::create_directory(folder);
    if (::geteuid() == 0) {
        fs::permissions(folder, fs::perms(01777));
        const std::string planted = dir.write("shared/report.html", "planted");
        EXPECT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    } else {
        fs::permissions(folder, fs::perms(0555));
    }
    return {folder + "/report.html", folder + "/report.html"};
}

const std::vector<SystemCase>& system_cases() {
    static const std::vector<SystemCase> all{
        {"NoSpace",
         Writer::report,
         [](const tolvane::test::TempDir& dir) {
             const std::string link = dir.file("full.html");
             fs::create_symlink("/dev/full", link);  // a device is written in place, and this one is full
             return Prepared{link, link};
         },
         {"无法完成分析：磁盘空间不足：{path}（系统：[Errno 28] No space left on device）",
          "Could not complete the analysis: There is no space left on the disk: {path} (system: [Errno 28] No space "
          "left on device)",
          "分析を完了できませんでした: ディスクの空き容量がありません: {path}（システム: [Errno 28] No space left on "
          "device）",
          "분석을 완료할 수 없습니다: 디스크 공간이 부족합니다: {path} (시스템: [Errno 28] No space left on device)"}},
        {"ConversionOntoAFullDevice",
         Writer::conversion,
         [](const tolvane::test::TempDir& dir) {
             const std::string link = dir.file("full.blf");
             fs::create_symlink("/dev/full", link);
             return Prepared{link, link};
         },
         {"无法转换日志：磁盘空间不足：{path}（系统：[Errno 28] No space left on device）",
          "Could not convert the log: There is no space left on the disk: {path} (system: [Errno 28] No space left "
          "on device)",
          "ログを変換できませんでした: ディスクの空き容量がありません: {path}（システム: [Errno 28] No space left on "
          "device）",
          "로그를 변환할 수 없습니다: 디스크 공간이 부족합니다: {path} (시스템: [Errno 28] No space left on device)"}},
        {"BelowAFile",
         Writer::report,
         [](const tolvane::test::TempDir& dir) {
             const std::string file = dir.write("taken", "");
             return Prepared{file + "/report.html", file};  // the report's folder cannot be made
         },
         {"无法完成分析：路径中有一部分不是文件夹：{path}（系统：[Errno 20] Not a directory）",
          "Could not complete the analysis: A part of the path is not a folder: {path} (system: [Errno 20] Not a "
          "directory)",
          "分析を完了できませんでした: パスの途中にフォルダーではないものがあります: {path}（システム: [Errno 20] "
          "Not a directory）",
          "분석을 완료할 수 없습니다: 경로의 일부가 폴더가 아닙니다: {path} (시스템: [Errno 20] Not a directory)"}},
        {"FolderRefusesTheReport",
         Writer::report,
         refused_target,
         {"无法完成分析：没有访问权限：{path}（系统：[Errno 13] Permission denied）",
          "Could not complete the analysis: Access is denied: {path} (system: [Errno 13] Permission denied)",
          "分析を完了できませんでした: アクセスが拒否されました: {path}（システム: [Errno 13] Permission denied）",
          "분석을 완료할 수 없습니다: 접근 권한이 없습니다: {path} (시스템: [Errno 13] Permission denied)"}},
        {"StateWhereAFolderStands",
         Writer::state,
         [](const tolvane::test::TempDir&) {
             fs::remove(app_state_path);
             fs::create_directories(app_state_path + "/in-the-way");
             return Prepared{"", app_state_path};
         },
         {"无法保存窗口状态：这是一个文件夹，不是文件：{path}（系统：[Errno 21] Is a directory）",
          "Could not save the window's state: This is a folder, not a file: {path} (system: [Errno 21] Is a "
          "directory)",
          "ウィンドウの状態を保存できませんでした: ファイルではなくフォルダーです: {path}（システム: [Errno 21] Is a "
          "directory）",
          "창 상태를 저장할 수 없습니다: 파일이 아니라 폴더입니다: {path} (시스템: [Errno 21] Is a directory)"}},
    };
    return all;
}

struct SystemRow {
    const SystemCase* failure;
    std::size_t language;  // in kLanguageOptions
};

void PrintTo(const SystemRow& row, std::ostream* out) {
    *out << row.failure->name << " in " << kLanguageOptions[row.language].code;
}

class SystemFailureTest : public testing::TestWithParam<SystemRow> {
protected:
    SystemFailureTest() {
        environment.set("TOLVANE_CAN_DATA_DIR", temp.file("data"));
        environment.set("TOLVANE_CAN_UPDATE_MANIFEST_URL", "https://127.0.0.1:9/latest.json");
        initialize_app_data();
        ensure_data_directories();
        configure_logging(app_log_path);
    }

    void finish_jobs() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (model->jobs().running() != JobKind::none && std::chrono::steady_clock::now() < deadline) {
            model->deliver_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        model->deliver_events();
    }

    tolvane::test::TempDir temp;
    tolvane::test::ScopedEnvironment environment;
    RecordingView view;
    std::unique_ptr<MainWindowModel> model;
};

std::string with_path(std::string text, const std::string& path) {
    const std::string placeholder = "{path}";
    return text.replace(text.find(placeholder), placeholder.size(), path);
}

TEST_P(SystemFailureTest, TheCauseReadsInTheWindowsLanguage) {
    const SystemCase& c = *GetParam().failure;
    const std::string language(kLanguageOptions[GetParam().language].code);
    model = std::make_unique<MainWindowModel>(view);
    model->start();
    model->choose_language(std::string(kLanguageOptions[GetParam().language].display_name));
    model->analysis().drop_files({example("demo.dbc"), example("demo.asc")});
    model->analysis().search("EngineData.EngineSpeed");
    model->analysis().add_signals({0});

    const Prepared failure = c.prepare(temp);
    const std::string expected = with_path(c.texts[GetParam().language], failure.subject);
    if (c.writer == Writer::state) {
        model->analysis().choose_channel(ChannelChoice::can(3));  // saves the state, which cannot be written
        EXPECT_EQ(view.status, expected);
        return;
    }
    view.save_answers = {failure.target};
    view.overwrite_answers = {true};
    if (c.writer == Writer::report)
        model->report().generate_report();
    else
        model->conversion().convert_log();  // the demo ASC log into BLF
    finish_jobs();
    const auto errors = view.messages_of(MessageKind::error);
    ASSERT_EQ(errors.size(), 1u) << view.status;
    EXPECT_EQ(errors[0].title,
              translate(language, c.writer == Writer::report ? "analysis_failed" : "conversion_failed"));
    EXPECT_EQ(errors[0].text, expected);
}

std::vector<SystemRow> system_rows() {
    std::vector<SystemRow> rows;
    for (const SystemCase& failure : system_cases())
        for (std::size_t language = 0; language < kLanguageOptions.size(); ++language)
            rows.push_back({&failure, language});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Causes, SystemFailureTest, testing::ValuesIn(system_rows()), [](const auto& test) {
    std::string name =
        std::string(test.param.failure->name) + "_" + std::string(kLanguageOptions[test.param.language].code);
    std::erase(name, '-');
    return name;
});

#endif

}  // namespace
}  // namespace tolvane::app::test
