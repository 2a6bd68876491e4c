/*
 * Drives the update workflow from check to installer start against a local test server, with a
 * recording object in place of the real window. A check queues a job in the window, the job runs
 * on its own thread and puts events in a channel, and delivering those events on the test's thread
 * lets the flow update the window, ask its question and queue the download as a second job. A
 * complete update therefore takes two rounds of running jobs and delivering events. Tests stop
 * between these steps to switch the language, take the lock, cancel or close. They judge the
 * outcome by the recorded statuses and boxes, the log lines, the updates folder and the server's
 * hit counts.
 */
#include "update/update_flow.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "common/file_io.hpp"
#include "i18n/app_text.hpp"
#include "update/platform/download_files.hpp"
#include "update_test_support.hpp"

namespace tolvane {
namespace {

using test::reply;
namespace fs = std::filesystem;

// The defaulted comparison lets a test match a whole box, or the whole list of boxes, in one
// expectation, so an extra box fails the test as well as a wrong text.
struct Box {
    std::string kind;  // "info", "error" or "question"
    std::string title;
    std::string text;
    bool operator==(const Box&) const = default;
};

// The window as the workflow sees it: everything it is told is recorded, questions get
// `answer`, background jobs wait until the test runs them, and the workers' events wait in
// the window's channel until the test hands them to the flow, as the window's UI thread does.
class RecordingWindow : public UpdateWindow {
public:
    // Read afresh at each call, so a test can change language_code between starting a check and
    // delivering its events.
    std::string language() const override { return language_code; }
    void set_update_button_enabled(bool enabled) override { button_enabled = enabled; }
    void set_status(const std::string& text) override { statuses.push_back(text); }
    void show_info(const std::string& title, const std::string& text) override {
        boxes.push_back({"info", title, text});
    }
    void show_error(const std::string& title, const std::string& text) override {
        boxes.push_back({"error", title, text});
    }
    bool ask_yes_no(const std::string& title, const std::string& text) override {
        boxes.push_back({"question", title, text});
        return answer;
    }
    void show_download_cancel(bool visible) override { cancel_visible = visible; }
    // The job is only stored. Until a test runs it the flow stays in its busy state, which is what
    // lets tests look at the window between the steps.
    void run_in_background(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    void close_after(std::chrono::milliseconds delay) override { close_delay = delay; }

    // Runs the waiting jobs on a thread of their own, as the window would.
    void run_jobs() {
        // The list is emptied before the first job starts, so no job runs twice. Each thread is
        // joined before the next begins, so on return the events of these jobs are in the channel.
        // A job that waits for the server blocks the test here, which is why the cancel and close
        // tests start theirs on a separate thread.
        for (auto& job : std::exchange(jobs, {})) std::thread(job).join();
    }

    // Where the workers put their events; a worker may outlive the window, so it holds the
    // channel itself.
    UpdateEventSink events() const {
        // Captures a copy of the shared pointer and not the window, so a worker that ends late
        // still writes to a live channel.
        return [channel = channel_](UpdateEvent event) {
            const std::lock_guard lock(channel->mutex);
            channel->events.push_back(std::move(event));
        };
    }
    // Hands the waiting events to `flow` in the order they were put.
    void deliver_events(UpdateFlow& flow) {
        // The waiting events are swapped out under the lock and handled after it is released, so a
        // worker can go on putting events while the flow calls back into the window. Events that
        // arrive meanwhile stay for the next call.
        std::deque<UpdateEvent> waiting;
        {
            const std::lock_guard lock(channel_->mutex);
            waiting.swap(channel_->events);
        }
        for (const UpdateEvent& event : waiting) flow.handle(event);
    }

    std::string language_code = "en";
    bool answer = true;
    bool button_enabled = true;
    bool cancel_visible = false;
    std::vector<std::string> statuses;
    std::vector<Box> boxes;
    std::vector<std::function<void()>> jobs;
    // Empty until the flow asks the window to close, so a failure test can check that no close was
    // requested.
    std::optional<std::chrono::milliseconds> close_delay;

private:
    struct Channel {
        std::mutex mutex;
        std::deque<UpdateEvent> events;
    };
    std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
};

class UpdateFlowTest : public test::UpdateServerTest {
protected:
    // The default manifest announces 1.0.0, the same version settings() reports as running, so a
    // check finds nothing newer unless a test replaces the answer.
    UpdateFlowTest() {
        setenv("TOLVANE_STAND_IN_RECORD", record.c_str(), 1);
        server.on("/latest.json",
                  reply(200, test::manifest_body("1.0.0", server.url("/Setup.exe"), std::string(64, 'a'))));
    }
    // The environment belongs to the whole process, so the variable is removed before the next
    // test.
    ~UpdateFlowTest() override { unsetenv("TOLVANE_STAND_IN_RECORD"); }

    UpdateSettings settings(const std::string& version = "1.0.0") {
        // The callbacks fill the fixture's vectors without a lock, and a worker may be the caller,
        // so read them only once the worker has ended. The details of error lines are dropped.
        UpdateLog log{[this](const std::string& line, const std::string& details) {
                          info_lines.push_back(line);
                          info_details.push_back(details);
                      },
                      [this](const std::string& line, const std::string&) { error_lines.push_back(line); }};
        // The events go to the fixture's own window. A test with another window must replace
        // `events` with that window's sink, or its flow would never receive them.
        return {version, updates, server.url("/latest.json"), &opener, log, window.events()};
    }
    // Offers 1.4.0 with `installer` served at `path` and announced with `digest_of`'s digest.
    void offer(const std::string& installer, const std::string& digest_of, const std::string& path = "/Setup.exe") {
        // The announced digest comes from `digest_of` and not from `installer`, so passing two
        // different strings makes a download that fails its integrity check. The empty last
        // argument leaves the release notes blank.
        server.on("/latest.json",
                  reply(200, test::manifest_body("1.4.0", server.url(path), test::sha256_hex(digest_of), "")));
        server.on(path, reply(200, installer));
    }
    // One round of the window: the workers run, then their events reach the flow.
    void run(UpdateFlow& flow) {
        // The order matters: events exist only after the jobs have run. A job queued while events
        // are handled waits for the next call, so the first run covers the check and the question
        // and the second covers the download and the installer start.
        window.run_jobs();
        window.deliver_events(flow);
    }

    RecordingWindow window;
    std::string updates = folder.file("updates");
    std::string record = folder.file("record.txt");
    std::vector<std::string> info_lines;
    std::vector<std::string> info_details;  // the details below each info line
    std::vector<std::string> error_lines;
};

TEST_F(UpdateFlowTest, AutomaticCheckShowsNothingButTheBusyButton) {
    UpdateFlow flow(window, settings());
    flow.check_for_updates();
    // No job has run yet, so the button and the running flag must change inside check_for_updates
    // itself.
    EXPECT_FALSE(window.button_enabled);
    EXPECT_TRUE(flow.update_check_running());
    run(flow);
    EXPECT_TRUE(window.button_enabled);
    EXPECT_FALSE(flow.update_check_running());

    auto offline = settings();
    // This path has no handler, so the server answers 404 and the check fails.
    offline.manifest_url = server.url("/gone.json");
    UpdateFlow failing(window, offline);
    failing.check_for_updates();
    run(failing);
    EXPECT_TRUE(window.button_enabled);
    EXPECT_TRUE(window.statuses.empty());
    EXPECT_TRUE(window.boxes.empty());
    // A failed automatic check leaves a line in the info log, in Chinese although the window is
    // English, and shows neither a status nor a box.
    EXPECT_EQ(info_lines, std::vector<std::string>{"更新检查失败：无法连接更新服务"});
    EXPECT_EQ(info_details, std::vector<std::string>{"UpdateError: 无法连接更新服务\n原因：OSError: HTTP status 404: " +
                                                     server.url("/gone.json")})
        << "the line has the whole chain of causes below it";
}

TEST_F(UpdateFlowTest, ManualCheckSaysSoWhenTheVersionIsTheLatest) {
    UpdateFlow flow(window, settings());
    flow.check_for_updates(true);
    // Checked before any job runs: a manual check reports itself at once, while an automatic one
    // writes no status.
    EXPECT_EQ(window.statuses, std::vector<std::string>{"Checking for updates…"});
    run(flow);
    const std::string latest = "You already have the latest version (V1.0.0).";
    EXPECT_EQ(window.statuses.back(), latest);
    EXPECT_EQ(window.boxes, (std::vector<Box>{{"info", "Check updates", latest}}));
    EXPECT_TRUE(window.button_enabled);
}

TEST_F(UpdateFlowTest, ManualCheckShowsItsFailureInTheWindowsLanguage) {
    const struct {
        const char* language;
        Box box;
    } cases[] = {
        {"zh-CN", {"error", "检查更新失败", "无效版本号：未知版本"}},
        {"en", {"error", "Unable to check for updates", "Invalid version number: 未知版本"}},
        {"ja", {"error", "更新を確認できませんでした", "無効なバージョン番号です: 未知版本"}},
        {"ko", {"error", "업데이트를 확인할 수 없습니다", "올바르지 않은 버전 번호: 未知版本"}},
    };
    for (const auto& c : cases) {
        // Each case starts in English and switches after the check has begun, so text fixed at the
        // start of the check would come out in the wrong language. The version quoted in the
        // message stays untranslated.
        window.language_code = "en";
        window.boxes.clear();
        UpdateFlow flow(window, settings("未知版本"));  // the running version is unknown: every check fails
        flow.check_for_updates(true);
        window.language_code = c.language;  // switched while the check ran: the failure reads in the new one
        run(flow);
        EXPECT_EQ(window.statuses.back(), c.box.title) << c.language;
        EXPECT_EQ(window.boxes, std::vector<Box>{c.box}) << c.language;
        EXPECT_TRUE(window.button_enabled);
        EXPECT_FALSE(flow.update_check_running());
    }
    EXPECT_EQ(info_lines.back(), "更新检查失败：无效版本号：未知版本") << "the application log stays Chinese";
}

// A failure of no known kind (no std::exception) reads as the one unknown failure: in the
// window's language in the box, in Chinese in the application log.
TEST_F(UpdateFlowTest, AFailureOfNoKnownKindIsTheUnknownFailureInBoxAndLog) {
    class Throwing : public Opener {
    public:
        // An int does not derive from std::exception, so a handler for that type alone would let
        // it escape the worker's thread and end the process.
        std::unique_ptr<HttpResponse> open(const HttpRequest&) override { throw 42; }
    } throwing;
    auto broken = settings();
    broken.opener = &throwing;
    UpdateFlow flow(window, broken);
    flow.check_for_updates(true);
    run(flow);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "Unable to check for updates");
    EXPECT_NE(window.boxes[0].text.find(translate("en", "unknown_failure")), std::string::npos) << window.boxes[0].text;
    EXPECT_EQ(info_lines, std::vector<std::string>{"更新检查失败：" + translate("zh-CN", "unknown_failure")});
    // With no exception object there is no chain of causes, so the details hold just the
    // translated text.
    EXPECT_EQ(info_details, std::vector<std::string>{translate("zh-CN", "unknown_failure")});
}

TEST_F(UpdateFlowTest, OneCheckAtATimeWhateverTheButtonShows) {
    UpdateFlow flow(window, settings());
    flow.check_for_updates(true);
    // With the button enabled by hand, both further calls reach the flow while its check is still
    // pending. They must queue no job and write no second status, whether manual or automatic.
    window.button_enabled = true;  // the flags guard the check, not the button
    window.language_code = "zh-CN";
    flow.check_for_updates(true);
    flow.check_for_updates();
    EXPECT_EQ(window.jobs.size(), 1u);
    EXPECT_EQ(window.statuses.size(), 1u);
    run(flow);
    EXPECT_EQ(window.boxes.at(0).text, "当前已是最新版本（V1.0.0）。") << "shown in the language of the moment";
    flow.check_for_updates(true);
    // The earlier run emptied the list, so this one job is the new check: the flag was cleared
    // when the first check finished.
    EXPECT_EQ(window.jobs.size(), 1u);
}

TEST_F(UpdateFlowTest, DecliningReturnsToIdleAndTheNextCheckAsksAgain) {
    offer("installer", "installer");
    window.answer = false;
    UpdateFlow flow(window, settings());
    flow.check_for_updates(true);
    run(flow);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].kind, "question");
    EXPECT_EQ(window.boxes[0].title, "Update available");
    EXPECT_EQ(window.boxes[0].text,
              "Current version: V1.0.0\nLatest version: V1.4.0\n\nWhat's new:\nNo release notes are available.\n\n"
              "Download and install now?");
    // Declining adds no status of its own; the list still holds only what the check wrote.
    EXPECT_EQ(window.statuses, std::vector<std::string>{"Checking for updates…"});
    EXPECT_TRUE(window.button_enabled);
    EXPECT_FALSE(flow.update_download_running());
    // An automatic check asks as well, so a declined version is not remembered.
    flow.check_for_updates();
    run(flow);
    EXPECT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(server.hits("/Setup.exe"), 0);
    EXPECT_FALSE(fs::exists(updates)) << "nothing is made in the data folder for a question";
    // Earlier the folder did not exist, so a lock file could not have shown up in it. With the
    // folder in place, one left by the check or the question would be seen.
    fs::create_directories(updates);
    flow.check_for_updates();
    run(flow);
    EXPECT_TRUE(fs::is_empty(updates)) << "no lock file either";
}

TEST_F(UpdateFlowTest, DownloadsVerifiesAndStartsTheInstallerThenCloses) {
    // The bytes of a real program are served, so the download passes its digest check and the
    // saved file can be run.
    const std::string stand_in = read_file(TOLVANE_STAND_IN_INSTALLER);
    offer(stand_in, stand_in);
    UpdateFlow flow(window, settings());
    flow.check_for_updates();
    run(flow);  // the check, then the question, answered yes
    EXPECT_EQ(window.statuses, std::vector<std::string>{"Downloading V1.4.0: 0%"});
    EXPECT_FALSE(window.button_enabled);
    EXPECT_TRUE(flow.update_download_running());

    // The two halves of run() are called apart because the file needs its execute bit after the
    // worker has saved it and before the delivered event starts it.
    window.run_jobs();
    const std::string installer = updates + "/Tolvane_CAN_Setup_1.4.0.exe";
    EXPECT_EQ(read_file(installer), stand_in);
    chmod(installer.c_str(), 0755);  // Windows needs no such bit; the stand-in here does
    window.deliver_events(flow);

    EXPECT_EQ(window.statuses.back(), "Starting the installer. The app will close.");
    EXPECT_EQ(window.statuses.at(window.statuses.size() - 2), "Downloading V1.4.0: 100%");
    EXPECT_EQ(window.close_delay, std::chrono::milliseconds(200));
    EXPECT_TRUE(flow.update_download_running()) << "stays set until the window closes";
    // The installer is a separate process, so its record appears some time after the start. The
    // loop waits at most 400 times 50 ms, which is 20 seconds.
    for (int i = 0; i < 400 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A missing record is compared as "no record", so the failure shows what was expected instead
    // of an error from reading the file.
    EXPECT_EQ(fs::exists(record) ? read_file(record) : "no record",
              "arguments:1\n/CLOSEAPPLICATIONS\nfolder:" + fs::path(updates).string() + "\n");
    EXPECT_FALSE(fs::exists(updates + "/.download.lock")) << "the lock goes with the download";
}

TEST_F(UpdateFlowTest, TheInstallerIsNamedByTheVersionsNumbersWithoutLeadingZeros) {
    server.on("/latest.json",
              reply(200, test::manifest_body("09.00.001", server.url("/Setup.exe"), test::sha256_hex("x"), "")));
    server.on("/Setup.exe", reply(200, "x"));
    UpdateFlow flow(window, settings());
    flow.check_for_updates();
    run(flow);
    // Only the job runs and its events are not delivered, so the one-byte file is saved but never
    // started.
    window.run_jobs();
    EXPECT_EQ(read_file(updates + "/Tolvane_CAN_Setup_9.0.1.exe"), "x");
    EXPECT_FALSE(fs::exists(updates + "/Tolvane_CAN_Setup_09.00.001.exe"));
}

// A version can be long and valid: what the window shows of it is shortened, and one whose
// installer could not be named at all is refused at the check, quoted shortened.
TEST_F(UpdateFlowTest, LongVersionsAreShortenedInTheQuestionAndImpossibleOnesRefused) {
    // 4 characters plus 200 digits make the 204 named in the shortening note, of which 120 are
    // shown. The file name would be 18 + 204 + 4 = 226 characters, still short enough for common
    // file systems, so the version is accepted.
    const std::string long_version = "1.0." + std::string(200, '7');
    server.on("/latest.json",
              reply(200, test::manifest_body(long_version, server.url("/Setup.exe"), std::string(64, 'a'), "")));
    window.answer = false;
    UpdateFlow flow(window, settings());
    flow.check_for_updates(true);
    run(flow);
    ASSERT_EQ(window.boxes.size(), 1u);
    const std::string& question = window.boxes[0].text;
    EXPECT_EQ(window.boxes[0].kind, "question");
    EXPECT_NE(question.find("Latest version: V1.0.777"), std::string::npos) << question;
    EXPECT_EQ(question.find(long_version), std::string::npos) << "shortened";
    EXPECT_NE(question.find("（已截断：仅显示前 120 个字符，共 204 个）"), std::string::npos) << question;

    // With 200000 digits no common file system could hold the name. The check fails before any
    // question is asked, and as it is a manual check the failure appears in a box.
    const std::string impossible = "1.0." + std::string(200000, '7');
    server.on("/latest.json",
              reply(200, test::manifest_body(impossible, server.url("/Setup.exe"), std::string(64, 'a'), "")));
    flow.check_for_updates(true);
    run(flow);
    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[1].kind, "error");
    EXPECT_TRUE(window.boxes[1].text.starts_with("Invalid version number: 1.0.777"))
        << window.boxes[1].text.substr(0, 200);
    // The size is in bytes; quoting the version in full would make it more than 200000.
    EXPECT_LT(window.boxes[1].text.size(), 400u);
    EXPECT_EQ(server.hits("/Setup.exe"), 0);
}

TEST_F(UpdateFlowTest, AWrongDigestShowsTheFailureAndFreesTheButton) {
    // no Content-Length: the progress shows an ellipsis
    offer("", "genuine", "/chunked.exe");
    // Replaces the handler that offer() set for this path. The body is one chunk of 8 bytes,
    // "tampered", while the manifest announces the digest of "genuine".
    server.on("/chunked.exe", [](test::Exchange& exchange) {
        exchange.send(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n8\r\ntampered\r\n0\r\n\r\n");
    });
    UpdateFlow flow(window, settings());
    flow.check_for_updates();
    run(flow);
    run(flow);
    // The 0% is written when the question is answered yes, before any response exists. Without a
    // total length no percentage can be worked out later, hence the ellipsis.
    EXPECT_EQ(window.statuses, (std::vector<std::string>{"Downloading V1.4.0: 0%", "Downloading V1.4.0: …",
                                                         "Unable to download the installer"}));
    EXPECT_EQ(window.boxes.back(),
              (Box{"error", "Unable to download the installer", "The installer failed its integrity check"}));
    EXPECT_EQ(error_lines, std::vector<std::string>{"更新下载安装失败"});
    EXPECT_TRUE(window.button_enabled);
    EXPECT_FALSE(flow.update_download_running());
    EXPECT_FALSE(window.close_delay);
}

TEST_F(UpdateFlowTest, AnInstallerThatCannotStartStaysAndFreesTheButton) {
    // The digest matches the served text, so the download succeeds and the failure comes from
    // starting the file alone.
    offer("not a program", "not a program");
    UpdateFlow flow(window, settings());
    flow.check_for_updates();
    run(flow);
    run(flow);
    EXPECT_EQ(window.statuses.back(), "Unable to start the installer");
    EXPECT_EQ(window.boxes.back(), (Box{"error", "Unable to start the installer", "Unable to start the installer"}));
    EXPECT_TRUE(window.button_enabled);
    EXPECT_FALSE(flow.update_download_running());
    EXPECT_FALSE(window.close_delay);
    // The verified file is kept when it cannot be started.
    EXPECT_EQ(read_file(updates + "/Tolvane_CAN_Setup_1.4.0.exe"), "not a program");
}

// Serves `body` in two halves with a long silence between them.
test::Handler stalling(std::string body) {
    return [body = std::move(body)](test::Exchange& exchange) {
        const std::string response = test::http_response(200, body);
        const std::size_t half = response.size() / 2;
        // The pause returns false as soon as the client hangs up, so a cancelled download frees
        // the server without the full 8 seconds passing.
        if (exchange.send(response.substr(0, half)) && exchange.pause(std::chrono::milliseconds(8000)))
            exchange.send(response.substr(half));
    };
}

// The files the download left in the updates folder, the lock aside.
std::vector<std::string> temporary_files(const std::string& updates) {
    std::vector<std::string> names;
    // Throws when the folder does not exist, so callers make sure it does first.
    for (const auto& entry : fs::directory_iterator(updates))
        if (entry.path().filename().string().ends_with(".part")) names.push_back(entry.path().filename().string());
    return names;
}

class UpdateFlowDownloading : public UpdateFlowTest {
protected:
    // Answers yes to 1.4.0 and lets the download run on a thread of its own until the
    // temporary file exists and the server has gone silent.
    std::thread start_download(UpdateFlow& flow) {
        // Three chunks, of which stalling() sends about one and a half before its silence, so the
        // download has data to write and is still unfinished when the test acts.
        const std::string body(3 * kDownloadChunkSize, 'i');
        offer(body, body);
        // Must come after offer(), whose plain reply for the same path it replaces.
        server.on("/Setup.exe", stalling(body));
        flow.check_for_updates(true);
        run(flow);
        EXPECT_EQ(window.jobs.size(), 1u);
        std::thread worker(std::exchange(window.jobs, {}).at(0));
        // The folder is tested first because listing a missing one throws. The wait ends after 500
        // times 10 ms, or 5 seconds.
        for (int i = 0; i < 500 && (!fs::exists(updates) || temporary_files(updates).empty()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(temporary_files(updates).size(), 1u);
        // The caller must join the thread: destroying a std::thread that is still joinable ends
        // the process.
        return worker;
    }
};

TEST_F(UpdateFlowDownloading, CancelStopsTheDownloadAndLeavesNoFile) {
    UpdateFlow flow(window, settings());
    std::thread worker = start_download(flow);
    EXPECT_TRUE(window.cancel_visible);
    flow.cancel_download();
    // Looked at before the join, so the file must be gone when cancel_download returns and not
    // when the worker ends.
    EXPECT_TRUE(temporary_files(updates).empty()) << "gone at once";
    worker.join();
    // The cancelled status and the freed button arrive with the worker's event, so they can be
    // checked only after the join and this delivery.
    window.deliver_events(flow);
    EXPECT_EQ(window.statuses.back(), "The update download was cancelled.");
    EXPECT_FALSE(window.cancel_visible);
    EXPECT_TRUE(window.button_enabled);
    EXPECT_FALSE(flow.update_download_running());
    EXPECT_EQ(window.boxes.size(), 1u) << "only the question: a cancel is no failure";
    EXPECT_TRUE(error_lines.empty());
    EXPECT_EQ(info_lines, std::vector<std::string>{"更新下载已取消"});
    EXPECT_FALSE(fs::exists(updates + "/Tolvane_CAN_Setup_1.4.0.exe"));
}

TEST_F(UpdateFlowDownloading, ClosingTheWindowRemovesTheTemporaryFile) {
    // Declared outside the block so that the thread outlives the flow, which is destroyed while
    // the worker may still be running.
    std::thread worker;
    {
        UpdateFlow flow(window, settings());
        worker = start_download(flow);
        flow.window_closing();
        EXPECT_TRUE(temporary_files(updates).empty());
    }  // the window is gone; the worker ends on its own
    worker.join();
    // Checked again after the worker has ended, since it must not leave a new temporary file
    // behind once the first was removed.
    EXPECT_TRUE(temporary_files(updates).empty());
    EXPECT_FALSE(fs::exists(updates + "/Tolvane_CAN_Setup_1.4.0.exe"));
}

TEST_F(UpdateFlowDownloading, ASecondWindowAsksNothingWhileTheFirstDownloads) {
    UpdateFlow first(window, settings());
    std::thread worker = start_download(first);
    RecordingWindow other;
    test::TestServer manifests(test::test_authority().server_identity());  // the first server is busy serving
    manifests.on("/latest.json",
                 reply(200, test::manifest_body("1.4.0", server.url("/Setup.exe"), std::string(64, 'a'))));
    // Both settings name the same updates folder, which is how the second flow can notice the
    // first one's download.
    auto second_settings = settings();
    second_settings.manifest_url = manifests.url("/latest.json");
    second_settings.events = other.events();
    UpdateFlow second(other, second_settings);
    second.check_for_updates();
    other.run_jobs();
    other.deliver_events(second);
    const std::string notice = "Another window is downloading the update. Please wait until it has finished.";
    EXPECT_EQ(other.boxes, (std::vector<Box>{{"info", "Update available", notice}}));
    EXPECT_EQ(other.statuses.back(), notice);
    EXPECT_TRUE(other.jobs.empty()) << "no download started";
    EXPECT_TRUE(other.button_enabled);
    // Cancelled so that the join need not wait out the server's silence.
    first.cancel_download();
    worker.join();
}

// The second window asked before the first started: its yes then meets the first's
// download, which it says just as it would have said it instead of asking.
TEST_F(UpdateFlowTest, ASecondWindowAtTheQuestionIsToldTheSameWhenTheFirstStartsFirst) {
    offer("installer", "installer");
    // The flow makes no folder for a question, so the folder must exist before the lock is taken
    // during it.
    fs::create_directories(updates);
    class AnsweredWhileAnotherStarts : public RecordingWindow {
    public:
        explicit AnsweredWhileAnotherStarts(std::string folder) : folder_(std::move(folder)) {}
        bool ask_yes_no(const std::string& title, const std::string& text) override {
            // The lock is taken while the question is open: after the flow decided to ask, and
            // before its yes can start a download. The member holds it until the window object is
            // destroyed, so it is still held when the second round runs.
            other_download = platform::DownloadLock::try_acquire(native_path(folder_));
            return RecordingWindow::ask_yes_no(title, text);
        }
        std::unique_ptr<platform::DownloadLock> other_download;

    private:
        std::string folder_;
    } second(updates);
    auto second_settings = settings();
    second_settings.events = second.events();
    UpdateFlow flow(second, second_settings);
    flow.check_for_updates();
    second.run_jobs();
    second.deliver_events(flow);
    // Without the lock in hand the rest of the test would prove nothing.
    ASSERT_NE(second.other_download, nullptr);
    second.run_jobs();
    second.deliver_events(flow);
    const std::string notice = "Another window is downloading the update. Please wait until it has finished.";
    ASSERT_EQ(second.boxes.size(), 2u);
    EXPECT_EQ(second.boxes[1], (Box{"info", "Update available", notice}));
    EXPECT_EQ(second.statuses.back(), notice);
    EXPECT_TRUE(second.button_enabled);
    EXPECT_FALSE(second.cancel_visible);
    EXPECT_FALSE(flow.update_download_running());
    EXPECT_TRUE(error_lines.empty());
    // A download already under way is logged as information, not as an error.
    EXPECT_EQ(info_lines, std::vector<std::string>{"更新下载未开始：已有更新正在下载"});
    EXPECT_EQ(server.hits("/Setup.exe"), 0);
}

// Closing the window while a check waits for its server ends the check at once, however
// the server behaves; the window never waits for the check's own time limits.
TEST_F(UpdateFlowTest, ClosingTheWindowEndsARunningCheckAtOnce) {
    const struct {
        const char* label;
        test::Handler handler;
    } servers[] = {
        {"silent", [](test::Exchange& exchange) { exchange.pause(std::chrono::seconds(20)); }},
        {"dripping",
         [](test::Exchange& exchange) {
             if (!exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{")) return;
             // Sends a byte every 200 ms, so the connection is never idle for long and a limit on
             // silence alone would not end the check.
             while (exchange.pause(std::chrono::milliseconds(200)) && exchange.send(" ")) {
             }
         }},
    };
    for (const auto& c : servers) {
        server.on("/latest.json", c.handler);
        info_lines.clear();
        // Hits add up across the cases, so the loop below waits for a count above this one to know
        // that this case's request has arrived.
        const int before = server.hits("/latest.json");
        std::future<void> checking;
        {
            UpdateFlow flow(window, settings());
            flow.check_for_updates();
            ASSERT_EQ(window.jobs.size(), 1u);
            // The job gets its own thread because it blocks on the server until window_closing
            // ends it.
            checking = std::async(std::launch::async, std::exchange(window.jobs, {}).at(0));
            while (server.hits("/latest.json") == before) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the check is waiting now
            flow.window_closing();
            // One second is far below the 20 seconds of the silent server, so only the closing can
            // have ended the check in time.
            EXPECT_EQ(checking.wait_for(std::chrono::seconds(1)), std::future_status::ready) << c.label;
        }
        // If the wait above timed out, this one still keeps the log from being read while the job
        // may be writing to it. No events are delivered here, so the expected line does not depend
        // on them.
        checking.wait();
        EXPECT_EQ(info_lines, std::vector<std::string>{"更新检查失败：已取消检查更新"}) << c.label;
    }
}

TEST_F(UpdateFlowTest, ALockThatCannotBeTakenIsNamedInTheMessage) {
    offer("installer", "installer");
    // A folder with something in it can neither be opened as a lock file nor removed as an empty
    // entry, so taking the lock must fail.
    fs::create_directories(updates + "/.download.lock/inside");  // not ours to replace
    UpdateFlow flow(window, settings());
    flow.check_for_updates();
    run(flow);
    run(flow);
    const std::string lock = updates + "/.download.lock";
    EXPECT_EQ(window.boxes.back(), (Box{"error", "Unable to download the installer",
                                        "Unable to use the download lock file: '" + lock + "'"}));
    // The failed attempt must leave the folder's content as it was.
    EXPECT_TRUE(fs::is_directory(updates + "/.download.lock/inside"));
    EXPECT_EQ(server.hits("/Setup.exe"), 0);
}

TEST_F(UpdateFlowTest, AStaleLockEntryThatHoldsNothingIsReplaced) {
    offer("installer", "installer");
    // Unlike the filled folder in the test before, an empty one can be removed without losing
    // anything, so the download replaces it and goes ahead.
    fs::create_directories(updates + "/.download.lock");  // an empty folder
    UpdateFlow flow(window, settings());
    flow.check_for_updates();
    run(flow);
    window.run_jobs();
    EXPECT_EQ(read_file(updates + "/Tolvane_CAN_Setup_1.4.0.exe"), "installer");
    EXPECT_FALSE(fs::exists(updates + "/.download.lock"));
}

TEST_F(UpdateFlowTest, LongNotesAreShortenedToFitTheQuestion) {
    std::string notes;
    for (int line = 1; line <= 400; ++line) notes += "Line " + std::to_string(line) + "\n";
    server.on("/latest.json",
              reply(200, test::manifest_body("1.4.0", server.url("/Setup.exe"), std::string(64, 'a'), notes)));
    window.answer = false;
    UpdateFlow flow(window, settings());
    flow.check_for_updates();
    run(flow);
    ASSERT_EQ(window.boxes.size(), 1u);
    const std::string& question = window.boxes[0].text;
    // The limit covers the whole question. The 30 lines kept hold 29 line breaks and the text
    // around the notes adds 6, which makes 35.
    EXPECT_LE(std::count(question.begin(), question.end(), '\n'), 40);
    EXPECT_NE(question.find("Line 30…（已截断：仅显示前 "), std::string::npos) << question;
    EXPECT_EQ(question.find("Line 31"), std::string::npos);
}

}  // namespace
}  // namespace tolvane
