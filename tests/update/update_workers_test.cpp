/*
 * Runs the check and download workers against the fixture's HTTPS server and compares the events
 * and log lines they produce. A worker test registers its replies, calls run_update_check or
 * run_update_download directly, and reads the Recorder once the call has returned. Several calls
 * in one test append to the same Recorder, so the indices into its lists follow the order of the
 * calls. The tests that use no fixture pin the installer's path and the texts shown to the user.
 */
#include "update/update_workers.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_io.hpp"
#include "update/shortened_text.hpp"
#include "update_test_support.hpp"

namespace tolvane {
namespace {

using test::reply;

TEST(UpdateWorkflowTexts, NamesTheInstallerAfterTheOfferedVersion) {
    const UpdateInfo update{"1.4.0", "https://h.example/x.exe", std::string(64, 'a'), ""};
    // Compared as paths, not strings, because Windows takes both "/" and "\" as separators.
    EXPECT_EQ(std::filesystem::path(installer_path("/data/updates", update)),
              std::filesystem::path("/data/updates") / "Tolvane_CAN_Setup_1.4.0.exe");
}

TEST(UpdateWorkflowTexts, ShowsTheWholePercentOrAnEllipsis) {
    // Percentages round down: 1048576 of 3000000 is 34.95 %, given as 34, and 2999999 stays at 99
    // until the last byte. An unknown total and a total of 0 both give no percentage, hence the
    // ellipsis. In the row with the largest 64-bit value, a plain received * 100 would wrap
    // around, yet 100 is expected.
    const struct {
        std::uint64_t received;
        std::optional<std::uint64_t> total;
        std::optional<int> percentage;
        const char* text;
    } cases[] = {
        {1048576, 3000000, 34, "正在下载 V1.4.0：34%"},
        {2999999, 3000000, 99, "正在下载 V1.4.0：99%"},
        {3000000, 3000000, 100, "正在下载 V1.4.0：100%"},
        {0, 3000000, 0, "正在下载 V1.4.0：0%"},
        {1048576, std::nullopt, std::nullopt, "正在下载 V1.4.0：…"},
        {1048576, 0, std::nullopt, "正在下载 V1.4.0：…"},
        {18446744073709551615ull, 18446744073709551615ull, 100, "正在下载 V1.4.0：100%"},
        // more than was announced: never above 100 %
        {1048576, 10, 100, "正在下载 V1.4.0：100%"},
        {18446744073709551615ull, 1, 100, "正在下载 V1.4.0：100%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(download_percentage(c.received, c.total), c.percentage) << c.received;
        // Takes the expected percentage, not the computed one, so a fault in the arithmetic does
        // not also show up as a fault in the text.
        EXPECT_EQ(downloading_text("zh-CN", "1.4.0", c.percentage), c.text) << c.received;
    }
    EXPECT_EQ(downloading_text("en", "2.0.0", 7), "Downloading V2.0.0: 7%");
}

TEST(UpdateWorkflowTexts, AsksWithTheNotesOrTheirStandIn) {
    UpdateInfo update{"1.4.0", "https://h.example/x.exe", std::string(64, 'a'), ""};
    EXPECT_EQ(update_question_text("en", "1.3.2", update),
              "Current version: V1.3.2\nLatest version: V1.4.0\n\nWhat's new:\nNo release notes are available.\n\n"
              "Download and install now?");
    // Braces in the notes must come out as they went in; filling placeholders after the notes are
    // inserted could take {decoding} for one of them.
    update.notes = "Faster {decoding}";
    EXPECT_EQ(update_question_text("zh-CN", "1.3.2", update),
              "当前版本：V1.3.2\n最新版本：V1.4.0\n\n更新说明：\nFaster {decoding}\n\n是否立即下载并安装？");
}

// What the workers sent and logged.
struct Recorder {
    std::vector<UpdateEvent> events;
    std::vector<std::string> info_lines;
    std::vector<std::string> info_details;                         // the details below each info line
    std::vector<std::pair<std::string, std::string>> error_lines;  // message, details
    // The callback holds a pointer to this Recorder, which must therefore stay alive and in place
    // while a worker can still send. Nothing is locked, so calls must not overlap.
    UpdateEventSink sink() {
        return [this](UpdateEvent event) { events.push_back(std::move(event)); };
    }
    // The order matters: the info callback comes first, the error callback second. Both keep
    // `this`, as the sink does.
    UpdateLog log() {
        return {
            [this](const std::string& line, const std::string& details) {
                info_lines.push_back(line);
                info_details.push_back(details);
            },
            [this](const std::string& line, const std::string& details) { error_lines.emplace_back(line, details); }};
    }
};

// GoogleTest builds a new fixture for each test, so `recorded` starts empty and events[0] is the
// first event of that test.
class UpdateWorkers : public test::UpdateServerTest {
protected:
    Recorder recorded;
};

TEST_F(UpdateWorkers, CheckSendsItsResultWithTheManualFlag) {
    const std::string digest(64, 'b');
    server.on("/latest.json", reply(200, test::manifest_body("1.4.0", server.url("/Setup.exe"), digest, "")));
    run_update_check(true, "1.3.0", recorded.sink(), recorded.log(), server.url("/latest.json"), &opener);
    // The same manifest against an equal version: still a CheckComplete, but with no update in it.
    run_update_check(false, "1.4.0", recorded.sink(), recorded.log(), server.url("/latest.json"), &opener);
    // Must be an ASSERT: indexing past the end of the vector below would be undefined, so the test
    // has to stop here on a wrong count.
    ASSERT_EQ(recorded.events.size(), 2u);
    const auto& offered = std::get<CheckComplete>(recorded.events[0]);
    EXPECT_TRUE(offered.manual);
    EXPECT_EQ(offered.update, (UpdateInfo{"1.4.0", server.url("/Setup.exe"), digest, ""}));
    const auto& latest = std::get<CheckComplete>(recorded.events[1]);
    EXPECT_FALSE(latest.manual);
    EXPECT_EQ(latest.update, std::nullopt);
    EXPECT_TRUE(recorded.info_lines.empty());
}

TEST_F(UpdateWorkers, CheckTurnsEveryFailureIntoOneEventAndOneLogLine) {
    server.on("/latest.json", reply(200, test::manifest_body("1.4.0", server.url("/Setup.exe"), std::string(64, 'b'))));
    // No reply is registered for /absent.json, and the user is told that the service cannot be
    // reached.
    run_update_check(false, "1.0.0", recorded.sink(), recorded.log(), server.url("/absent.json"), &opener);
    // The manifest is well formed this time; it is the current version, a text without numbers,
    // that makes the check fail.
    run_update_check(true, "未知版本", recorded.sink(), recorded.log(), server.url("/latest.json"), &opener);
    ASSERT_EQ(recorded.events.size(), 2u);
    const auto& offline = std::get<CheckFailed>(recorded.events[0]);
    EXPECT_FALSE(offline.manual);
    EXPECT_EQ(offline.failure_text, "无法连接更新服务");
    const auto& unknown = std::get<CheckFailed>(recorded.events[1]);
    EXPECT_TRUE(unknown.manual);
    EXPECT_EQ(unknown.failure_text, "无效版本号：未知版本");
    // Failed checks go to the info log, not the error log, each as a fixed prefix followed by the
    // event's failure text.
    EXPECT_EQ(recorded.info_lines,
              (std::vector<std::string>{"更新检查失败：无法连接更新服务", "更新检查失败：无效版本号：未知版本"}));
}

TEST_F(UpdateWorkers, DownloadReportsProgressThenTheInstaller) {
    // One and a half chunks make exactly two progress events: after the first, 1 / 1.5 is 66.6 %,
    // rounded down to 66, and after the second 100.
    const std::string body(kDownloadChunkSize + kDownloadChunkSize / 2, 'x');
    server.on("/Setup.exe", reply(200, body));
    const UpdateInfo update{"1.4.0", server.url("/Setup.exe"), test::sha256_hex(body), ""};
    const std::string updates = folder.file("updates");
    run_update_download(update, updates, recorded.sink(), recorded.log(), &opener);
    ASSERT_EQ(recorded.events.size(), 3u);
    EXPECT_EQ(std::get<DownloadProgressed>(recorded.events[0]).percentage, 66);
    EXPECT_EQ(std::get<DownloadProgressed>(recorded.events[0]).version, "1.4.0");
    EXPECT_EQ(std::get<DownloadProgressed>(recorded.events[1]).percentage, 100);
    const std::string installer = std::get<DownloadComplete>(recorded.events[2]).installer;
    EXPECT_EQ(installer, installer_path(updates, update));
    EXPECT_EQ(read_file(installer), body);
}

TEST_F(UpdateWorkers, DownloadTurnsEveryFailureIntoOneEventAndOneLogLine) {
    server.on("/Setup.exe", reply(200, "tampered"));
    // The digest belongs to other bytes than the server sends. It can be judged only when all have
    // arrived, so a progress of 100 comes before the failure.
    const UpdateInfo update{"1.4.0", server.url("/Setup.exe"), test::sha256_hex("genuine"), ""};
    run_update_download(update, folder.file("updates"), recorded.sink(), recorded.log(), &opener);
    // the updates "folder" is a file: a file error, not an update failure, still one event
    run_update_download(update, folder.write("blocked", ""), recorded.sink(), recorded.log(), &opener);
    ASSERT_EQ(recorded.events.size(), 3u);
    EXPECT_EQ(std::get<DownloadProgressed>(recorded.events[0]).percentage, 100);
    EXPECT_EQ(std::get<DownloadFailed>(recorded.events[1]).failure_text, "安装包完整性校验失败");
    // The wording comes from the system and differs between platforms, so only its presence is
    // checked.
    EXPECT_NE(std::get<DownloadFailed>(recorded.events[2]).failure_text, "");
    ASSERT_EQ(recorded.error_lines.size(), 2u);
    EXPECT_EQ(recorded.error_lines[0],
              (std::pair<std::string, std::string>{"更新下载安装失败", "UpdateError: 安装包完整性校验失败"}));
    EXPECT_EQ(recorded.error_lines[1].first, "更新下载安装失败");
    // rfind with position 0 tests for a prefix; the error number after it is left open because it
    // varies by platform.
    EXPECT_EQ(recorded.error_lines[1].second.rfind("OSError: [Errno ", 0), 0u) << recorded.error_lines[1].second;
    EXPECT_FALSE(std::filesystem::exists(installer_path(folder.file("updates"), update)));
}

TEST_F(UpdateWorkers, DownloadLogsTheWholeChainOfCauses) {
    server.on("/Setup.exe", reply(404, "not here"));
    const UpdateInfo update{"1.4.0", server.url("/Setup.exe"), test::sha256_hex("genuine"), ""};
    run_update_download(update, folder.file("updates"), recorded.sink(), recorded.log(), &opener);
    ASSERT_EQ(recorded.error_lines.size(), 1u);
    // The log gets the outer failure and, on a line of its own, the cause with status and URL; the
    // event carries the outer text alone.
    EXPECT_EQ(recorded.error_lines[0].second,
              "UpdateError: 下载安装包失败\n原因：OSError: HTTP status 404: " + server.url("/Setup.exe"));
    EXPECT_EQ(std::get<DownloadFailed>(recorded.events.back()).failure_text, "下载安装包失败") << "the box stays short";
}

TEST_F(UpdateWorkers, LogsAndShowsLongManifestTextsShortened) {
    const std::string version(200000, '9');
    server.on("/latest.json",
              reply(200, test::manifest_body(version + ".x", server.url("/Setup.exe"), std::string(64, 'b'))));
    run_update_check(false, "1.0.0", recorded.sink(), recorded.log(), server.url("/latest.json"), &opener);
    // 200000 nines plus ".x" are the 200002 characters reported. The literal 120 must change
    // together with kMessageQuoteCharacters.
    const std::string shown =
        "无效版本号：" + std::string(kMessageQuoteCharacters, '9') + "…（已截断：仅显示前 120 个字符，共 200002 个）";
    EXPECT_EQ(std::get<CheckFailed>(recorded.events.at(0)).failure_text, shown);
    EXPECT_EQ(recorded.info_lines, std::vector<std::string>{"更新检查失败：" + shown});
}

}  // namespace
}  // namespace tolvane
