// The failures the window shows, produced by the real readers, conversion and update
// client on real files, said in each of the window's languages. In zh-CN the window shows
// the message itself, which is what the command line prints after "错误：".
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/system_cause.hpp"
#include "conversion/convert_log.hpp"
#include "definitions/load_definitions.hpp"
#include "i18n/failure_messages.hpp"
#include "log_readers/can_frame.hpp"
#include "log_readers/log_files.hpp"
#include "temp_dir.hpp"
#include "update/manifest.hpp"
#include "update/update_client.hpp"
#include "update/update_info.hpp"

namespace tolvane {
namespace {

using test::TempDir;

// Sixty-four hex digits are the length of a SHA-256 digest, so the manifest and download cases
// that use this fail on the version, address or connection they are about and not on the digest.
const std::string kDigest(64, 'a');

// A frame source read to its end, as a report job reads it.
void read_all_frames(const std::string& path) {
    // Opening and reading both happen inside the case, so an exception counts whether parse_log
    // raises it or a later next does.
    const FrameSourcePtr frames = parse_log(path);
    CanFrame frame;
    // The frames themselves are thrown away. Only an exception matters here, and a log that reads
    // cleanly to its end returns normally, which failure_of then reports as a case that did not
    // fail.
    while (frames->next(frame)) {
    }
}

// What one case left behind. A null error means the case did not fail, and both table-driven tests
// skip the rest of their checks then.
struct Failure {
    // Keeps the exception alive after the handler that caught it has ended, so it can be rendered
    // once per language and rethrown later.
    std::exception_ptr error;
    std::string message;  // its what(), with the scratch folder written as {dir}
};

// One failure and the texts expected for it. The initialisers in cases() are positional, so a new
// field belongs at the end with a default, as zh_cn_window has, or each entry must be changed.
struct Case {
    const char* name;
    // Fails the way the window's job does, with files in `dir`.
    std::function<void(const TempDir& dir)> fail;
    // For MissingDefinitionFile the English text opens with "Could not read the protocol file:"
    // ahead of the cause. BadDbcLine passes the same key, yet its expected texts hold the reader's
    // own sentence alone.
    const char* frame_key;              // the sentence around a failure without a key
    std::string zh_cn;                  // also the command line's text
    // The order has to match kOthers in the first test, which pairs language and text by index.
    std::array<std::string, 3> others;  // en, ja, ko; {dir} stands for the scratch folder
    // The zh-CN window's text where it is not the message: a cause the system gave in English.
    std::string zh_cn_window = {};
};

// Fills an expected text with the real scratch folder, since what() and the rendered texts carry
// the actual path. A text without the placeholder comes back unchanged.
std::string with_dir(std::string text, const std::string& dir) {
    // The search resumes behind the inserted path, at + dir.size(), so a folder name that itself
    // held "{dir}" would not be expanded again and the loop is sure to end.
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at + dir.size()))
        text.replace(at, 5, dir);
    return text;
}

// Built on the first call and shared by both table-driven tests. Building it touches no files: the
// work sits in the lambdas, which run once in each test, so a case must be able to fail the same
// way twice given a new folder.
const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"BadDbcLine",
         [](const TempDir& dir) {
             app::load_definitions(dir.write("bad.dbc", "BO_ 100 Msg: 8 Gateway\n SG_ Speed : 0|8@1+ (fast,0)\n"));
         },
         "definition_read_failure",
         "{dir}/bad.dbc:2 的信号定义无效：无法将“fast”读作数值",
         {"{dir}/bad.dbc:2: invalid signal definition: \"fast\" cannot be read as a number",
          "{dir}/bad.dbc:2 の信号定義が無効です: 「fast」を数値として読み取れません",
          "{dir}/bad.dbc:2의 신호 정의가 올바르지 않습니다: \"fast\"을(를) 숫자로 읽을 수 없습니다"}},
        {"DbcTooLarge",
         [](const TempDir& dir) {
             // resize_file needs an existing file, so an empty one is written first.
             const std::string big = dir.write("big.dbc", "");
             // 256 << 20 is 268,435,456 bytes, and the one byte more makes this the smallest file
             // that is larger than 256 MiB.
             std::filesystem::resize_file(big, (256ull << 20) + 1);  // sparse: refused before it is read
             app::load_definitions(big);
         },
         "definition_read_failure",
         "{dir}/big.dbc 超过 256 MiB，不能作为 DBC 文件读取",
         {"{dir}/big.dbc is larger than 256 MiB and cannot be read as a DBC file",
          "{dir}/big.dbc は 256 MiB を超えているため、DBC ファイルとして読み込めません",
          "{dir}/big.dbc은(는) 256 MiB를 넘어 DBC 파일로 읽을 수 없습니다"}},
        {"BadXlsxRow",
         [](const TempDir&) { app::load_definitions(test::data_path("xlsx/err_start_bit_text.xlsx")); },
         "definition_read_failure",
         "XLSX 第 2 行 start_bit 不是有效的整数：abc",
         {"XLSX row 2: start_bit is not a valid integer: abc",
          "XLSX の 2 行目: start_bit が有効な整数ではありません: abc",
          "XLSX 2행: start_bit 값이 올바른 정수가 아닙니다: abc"}},
        {"BadProtocolMatrixRow",
         [](const TempDir&) { app::load_definitions(test::data_path("xlsx/matrix_err_empty_resolution.xlsx")); },
         "definition_read_failure",
         "协议矩阵第 3 行 Resolution 不能为空",
         {"Protocol matrix row 3: Resolution must not be empty",
          "プロトコルマトリクスの 3 行目: Resolution を空欄にすることはできません",
          "프로토콜 매트릭스 3행: Resolution 값은 비워 둘 수 없습니다"}},
        {"UnsupportedDefinitionFile",
         [](const TempDir& dir) { app::load_definitions(dir.write("signals.csv", "a,b\n")); },
         "definition_read_failure",
         "协议文件只支持 .dbc 或 .xlsx",
         {"Protocol files must be .dbc or .xlsx", "プロトコルファイルは .dbc または .xlsx のみ対応しています",
          "프로토콜 파일은 .dbc 또는 .xlsx만 지원합니다"}},
        {"MissingDefinitionFile",
         [](const TempDir& dir) { app::load_definitions(dir.file("gone.dbc")); },
         "definition_read_failure",
         "[Errno 2] No such file or directory: '{dir}/gone.dbc'",
         {"Could not read the protocol file: No such file or folder: {dir}/gone.dbc (system: [Errno 2] No such file "
          "or directory)",
          "プロトコルファイルを読み込めませんでした: ファイルまたはフォルダーが見つかりません: "
          "{dir}/gone.dbc（システム: [Errno 2] No such file or directory）",
          "프로토콜 파일을 읽을 수 없습니다: 파일 또는 폴더를 찾을 수 없습니다: {dir}/gone.dbc (시스템: [Errno 2] No "
          "such file or directory)"},
         "无法读取协议文件：找不到文件或文件夹：{dir}/gone.dbc（系统：[Errno 2] No such file or directory）"},
        {"BadAscDataLine",
         [](const TempDir& dir) {
             read_all_frames(
                 dir.write("bad.asc", "date Mon Mar 3 10:00:00.000 am 2025\n1.0 CANFD 1 Rx 100 0 0 2 2 AA GG\n"));
         },
         "analysis_failure",
         "{dir}/bad.asc:2 包含无效十六进制数据",
         {"{dir}/bad.asc:2: the data contains invalid hexadecimal digits",
          "{dir}/bad.asc:2: データに無効な 16 進数が含まれています",
          "{dir}/bad.asc:2: 데이터에 올바르지 않은 16진수가 있습니다"}},
        {"AscLineTooLong",
         [](const TempDir& dir) {
             read_all_frames(dir.write("long.asc", "1.0 1 100 Rx d 1 00\n" + std::string((1 << 20) + 1, 'x') + "\n"));
         },
         "analysis_failure",
         "{dir}/long.asc:2 的行长度超过 1 MiB",
         {"{dir}/long.asc:2: the line is longer than 1 MiB", "{dir}/long.asc:2: 行の長さが 1 MiB を超えています",
          "{dir}/long.asc:2: 줄 길이가 1 MiB를 넘습니다"}},
        {"BadAscCanFdLine",
         [](const TempDir& dir) { read_all_frames(dir.write("fd.asc", "1.0 CANFD 1 Rx 100 0 0 10 16 AA BB\n")); },
         "analysis_failure",
         "{dir}/fd.asc:1 的 CAN FD DLC 16 超出范围",
         {"{dir}/fd.asc:1: CAN FD line: DLC 16 is out of range", "{dir}/fd.asc:1: CAN FD 行: DLC 16 が範囲外です",
          "{dir}/fd.asc:1: CAN FD 행: DLC 값이 범위를 벗어났습니다: 16"}},
        {"NotABlfFile",
         [](const TempDir& dir) { read_all_frames(dir.write("x.blf", std::string(200, 'x'))); },
         "analysis_failure",
         "{dir}/x.blf 不是有效的 BLF 文件：文件头不是 LOGG",
         {"{dir}/x.blf is not a valid BLF file: the file header does not start with LOGG",
          "{dir}/x.blf は有効な BLF ファイルではありません: ファイルヘッダーが LOGG ではありません",
          "{dir}/x.blf은(는) 올바른 BLF 파일이 아닙니다: 파일 헤더가 LOGG가 아닙니다"}},
        {"NoSamplesOnChannel",
         // Raised by the report job when the decoded series are all empty.
         [](const TempDir&) {
             // The channel is given twice, once written into the Chinese message and once as the
             // argument that fills the other languages. The second test renders the key in zh-CN
             // and compares it with the message, so the two have to agree.
             throw ValueError("所选 CAN 3 中没有与当前信号匹配的报文。", {"no_samples_on_channel", {{"channel", 3}}});
         },
         "analysis_failure",
         "所选 CAN 3 中没有与当前信号匹配的报文。",
         {"CAN 3 has no messages that match the selected signals.",
          "選択した CAN 3 には、現在の信号に一致するメッセージがありません。",
          "선택한 CAN 3에 현재 신호와 일치하는 메시지가 없습니다."}},
        {"OutputIsAnInput",
         [](const TempDir& dir) {
             const std::string source = dir.write("trace.asc", "x");
             // A hard link gives one file two names. The paths differ even in their extension, so
             // comparing names would not show that the output is the input, while a copy would be
             // a different file and no longer this case.
             std::filesystem::create_hard_link(source, dir.file("trace.blf"));
             convert_log(source, dir.file("trace.blf"));
         },
         "conversion_failure",
         "输出文件不能是输入文件：{dir}/trace.blf",
         {"The output file must not be one of the input files: {dir}/trace.blf",
          "出力ファイルを入力ファイルにすることはできません: {dir}/trace.blf",
          "출력 파일은 입력 파일일 수 없습니다: {dir}/trace.blf"}},
        {"ConversionSourceRefused",
         [](const TempDir& dir) { convert_log(dir.write("trace.txt", "x"), dir.file("trace.blf")); },
         "conversion_failure",
         "转换日志只支持 .asc、.blf 或 .mf4 源文件，输出只支持 .asc 或 .blf",
         {"Only .asc, .blf and .mf4 logs can be converted, into .asc or .blf",
          "変換できるログは .asc、.blf、.mf4 形式のみで、出力は .asc または .blf です",
          "로그 변환은 .asc, .blf, .mf4 원본만 지원하며 출력은 .asc 또는 .blf입니다"}},
        {"ChannelBeyondBlf",
         [](const TempDir& dir) {
             // 70000 lies above 65535, the largest value sixteen bits can hold. The expected
             // message starts with the output file and not the source, because the limit belongs
             // to the format being written.
             convert_log(dir.write("wide.asc", "1.0 70000 100 Rx d 1 00\n"), dir.file("wide.blf"));
         },
         "conversion_failure",
         "{dir}/wide.blf: CAN 通道 70000 超出 BLF 文件可记录的范围（1-65535）",
         {"{dir}/wide.blf: CAN channel 70000 is outside the range a BLF file can record (1-65535)",
          "{dir}/wide.blf: CAN チャネル 70000 は BLF ファイルに記録できる範囲 (1-65535) を超えています",
          "{dir}/wide.blf: CAN 채널 70000은(는) BLF 파일에 기록할 수 있는 범위(1-65535)를 벗어났습니다"}},
        {"ConversionSourceMissing",
         [](const TempDir& dir) { convert_log(dir.file("gone.asc"), dir.file("gone.blf")); },
         "conversion_failure",
         "找不到源日志文件：{dir}/gone.asc",
         {"Source log file not found: {dir}/gone.asc", "変換元のログファイルが見つかりません: {dir}/gone.asc",
          "원본 로그 파일을 찾을 수 없습니다: {dir}/gone.asc"}},
        {"ManifestNotJson",
         [](const TempDir&) { read_update_manifest("<html>"); },
         "update_check_failure",
         "更新清单不是有效 JSON",
         {"The update manifest is not valid JSON", "更新マニフェストが有効な JSON ではありません",
          "업데이트 매니페스트가 올바른 JSON이 아닙니다"}},
        {"ManifestVersionInvalid",
         [](const TempDir&) {
             // The raw literal stops just after the opening quote of the sha256 value, and the
             // digest and the closing quote and brace are appended. Address and digest are well
             // formed, which leaves the version as the part to refuse.
             read_update_manifest(R"({"version": "未知版本", "download_url": "https://h.example/S.exe", "sha256": ")" +
                                  kDigest + "\"}");
         },
         "update_check_failure",
         "无效版本号：未知版本",
         {"Invalid version number: 未知版本", "無効なバージョン番号です: 未知版本",
          "올바르지 않은 버전 번호: 未知版本"}},
        {"ManifestInstallerNotHttps",
         [](const TempDir&) {
             // Version and digest are in order here, so what the manifest is refused for is the
             // http scheme of its address.
             read_update_manifest(R"({"version": "2.0.0", "download_url": "http://h.example/S.exe", "sha256": ")" +
                                  kDigest + "\"}");
         },
         "update_check_failure",
         "安装包地址 必须是 HTTPS 地址",
         {"The installer address must be an HTTPS address",
          "インストーラーのアドレスは HTTPS アドレスでなければなりません",
          "설치 프로그램 주소는 HTTPS 주소여야 합니다"}},
        {"DownloadFailed",
         // Nothing listens on port 1 of the loopback address: the connection is refused.
         [](const TempDir& dir) {
             // The UpdateInfo is built by hand, so no manifest is read and the failure comes from
             // the download itself. The expected texts give only the general sentence, without the
             // system's reason for the refusal.
             download_update(UpdateInfo{"9.9.9", "https://127.0.0.1:1/Setup.exe", kDigest, ""}, dir.file("Setup.exe"));
         },
         "update_download_failure",
         "下载安装包失败",
         {"Unable to download the installer", "インストーラーをダウンロードできませんでした",
          "설치 프로그램을 다운로드할 수 없습니다"}},
    };
    return all;
}

// Runs a case and turns its exception into a value the tests can inspect. Only types derived from
// std::exception are caught; anything else leaves the function and ends the calling test.
Failure failure_of(const Case& c, const TempDir& dir) {
    try {
        c.fail(dir);
    } catch (const std::exception& error) {
        // current_exception gives a null pointer outside a handler, so it has to be taken here.
        // The message is copied as it stands, with the real folder in it.
        return {std::current_exception(), error.what()};
    }
    // ADD_FAILURE records the failure and carries on. FAIL would not compile here, as it returns
    // without a value from a function that must return one, and it would also keep the remaining
    // cases from running.
    ADD_FAILURE() << c.name << " did not fail";
    return {};
}

// Compares three things for each case: the exception's own message, the zh-CN window text, and the
// English, Japanese and Korean texts.
TEST(WindowFailures, EveryCaseReadsInTheWindowsLanguage) {
    constexpr std::array<const char*, 3> kOthers{"en", "ja", "ko"};
    for (const Case& c : cases()) {
        // A new folder per case keeps one case's files out of the next, which matters to those
        // that rely on a file being absent, such as gone.dbc.
        TempDir dir;
        const Failure failure = failure_of(c, dir);
        // failure_of has already reported the case, and there is no exception to render.
        if (!failure.error) continue;
        EXPECT_EQ(failure.message, with_dir(c.zh_cn, dir.path())) << c.name;
        // The window text equals the message unless the case supplies zh_cn_window.
        // MissingDefinitionFile does: its message is the bare "[Errno 2]" line, while the window
        // puts a Chinese sentence around it and keeps the system's words in brackets.
        EXPECT_EQ(render_failure("zh-CN", failure.error, c.frame_key),
                  c.zh_cn_window.empty() ? failure.message : with_dir(c.zh_cn_window, dir.path()))
            << c.name;
        for (std::size_t i = 0; i < kOthers.size(); ++i) {
            EXPECT_EQ(render_failure(kOthers[i], failure.error, c.frame_key), with_dir(c.others[i], dir.path()))
                << c.name << " " << kOthers[i];
        }
    }
}

// The catalogue's Chinese text of a keyed failure is the failure's own message: the two
// cannot drift apart unnoticed, nor the values the failure carries miss a part of it. A failure
// the system reported is the exception: its message is the command line's, in the system's words.
TEST(WindowFailures, TheCataloguesChineseTextOfEveryKeyedCaseIsItsMessage) {
    for (const Case& c : cases()) {
        TempDir dir;
        const Failure failure = failure_of(c, dir);
        if (!failure.error) continue;
        try {
            // failure_meaning takes the exception itself and not a pointer to it, so the stored
            // one is thrown again to get a reference.
            std::rethrow_exception(failure.error);
        } catch (const std::exception& error) {
            // A null meaning is a failure without a key, which has no catalogue text to compare.
            // Such a case passes here unchecked and is covered by the first test alone.
            if (const KeyedText* meaning = failure_meaning(error); meaning && meaning->key != kSystemFailureKey) {
                EXPECT_EQ(render_keyed_text("zh-CN", *meaning), failure.message) << c.name;
            }
        }
    }
}

// Start-up names what failed in every language, zh-CN included, around the system's cause.
TEST(WindowFailures, AStartUpFailureNamesTheDataFolderAroundTheSystemsCause) {
    TempDir dir;
    const std::string taken = dir.write("taken", "");  // the data folder cannot be made where a file stands
    try {
        // The argument is the path of a file, and what has to be created is its parent. The
        // failure therefore names taken/logs, not app.log.
        create_parent_folders(taken + "/logs/app.log");
        FAIL() << "a folder was made below a file";
    } catch (const std::exception& error) {
        const std::string folder = taken + "/logs";
        const KeyedText* meaning = failure_meaning(error);
        // The lines below dereference the pointer, so the test must stop here if the failure
        // carries no key.
        ASSERT_NE(meaning, nullptr);
        // The system's words are read from the failure and reused in the expected texts, so the
        // test does not depend on how this platform phrases the error. The positions are part of
        // what is checked: the path at 1, the system's text at 2.
        const std::string& system = meaning->arguments.at(2).text;  // "[Errno 20] Not a directory"
        EXPECT_EQ(meaning->arguments.at(1).text, folder);
        // This array hides the function cases() for the rest of the block. The brackets differ by
        // language: full-width in zh-CN and ja, plain ones after a space in en and ko.
        const struct {
            const char* language;
            std::string expected;
        } cases[] = {
            {"zh-CN", "无法创建应用数据目录：\n路径中有一部分不是文件夹：" + folder + "（系统：" + system + "）"},
            {"en", "Unable to create the application data folder:\nA part of the path is not a folder: " + folder +
                       " (system: " + system + ")"},
            {"ja",
             "アプリケーションのデータフォルダーを作成できませんでした:\nパスの途中にフォルダーではないものがあり"
             "ます: " +
                 folder + "（システム: " + system + "）"},
            {"ko", "애플리케이션 데이터 폴더를 만들 수 없습니다:\n경로의 일부가 폴더가 아닙니다: " + folder +
                       " (시스템: " + system + ")"},
        };
        // The failure has a key of its own, and the start-up sentence is still expected in front
        // of it, on a separate line. In the first test, a keyed failure such as NoSamplesOnChannel
        // is expected without its frame sentence.
        for (const auto& c : cases)
            EXPECT_EQ(render_failure_within(c.language, "data_directory_failed", error), c.expected) << c.language;
    }
}

}  // namespace
}  // namespace tolvane
