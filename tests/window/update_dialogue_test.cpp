// Updates from the window against a real HTTPS server on loopback: the automatic check
// after start, the manual check, the question, the download with its progress, the
// installer's start (a stand-in that records its arguments) and every failure's message.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "app/core/resources.hpp"
#include "update/platform/download_files.hpp"
#include "update_test_support.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

namespace fs = std::filesystem;
using tolvane::test::Exchange;
using tolvane::test::http_response;
using tolvane::test::manifest_body;
using tolvane::test::reply;
using tolvane::test::sha256_hex;
using tolvane::test::test_authority;

// Lets the window's updater talk to a local server whose answers each test chooses, and follows it
// by running the event loop until check_running or download_running drops. The path goes from the
// manifest to the question, then to the download, the digest check and the installer's start.
// Answers and dialog replies are set before the step that uses them, because an accepted offer
// goes straight on to the download. Results are read from the status texts, the recorded dialogs,
// the log, the server's hit counts and the files in the updates folder.
const std::string kReady = translate("zh-CN", "ready");
// Has to stay above app_version, or the manifest offers nothing and the download tests have
// nothing to wait for.
const std::string kOffered = "9.9.9";

// Holds a server's answer back until the test lets it go, so a running check can be seen.
class Gate {
public:
    // The handler holds its own copy of the shared future, so it does not depend on the Gate
    // object still being there. The wait ends after 20 seconds even if open() is not called, which
    // keeps a failed test from blocking the server for good.
    tolvane::test::Handler holding(const tolvane::test::Handler& handler) const {
        return [opened = opened_, handler](Exchange& exchange) {
            opened.wait_for(std::chrono::seconds(20));
            handler(exchange);
        };
    }
    // May be called once per Gate: a second set_value on the same promise throws.
    void open() { promise_.set_value(); }

private:
    // Must be declared before opened_, whose initializer takes its future from this promise;
    // members are initialized in declaration order.
    std::promise<void> promise_;
    std::shared_future<void> opened_ = promise_.get_future().share();
};

// Connects the window's updater to a local HTTPS server and by default publishes the running
// version, so a plain start finds no update. A test for an update calls publish(kOffered), after
// setting the digest if the download is meant to succeed.
class UpdateDialogueTest : public WindowTest {
protected:
    // The members are ready when this body runs, so the server's address is known. Everything is
    // set before a test can call start(), because the automatic check follows soon after it.
    UpdateDialogueTest() {
        qputenv("TOLVANE_CAN_UPDATE_MANIFEST_URL", QByteArray::fromStdString(server.url("/latest.json")));
        qputenv("TOLVANE_STAND_IN_RECORD", QByteArray::fromStdString(record));
        publish(app_version);
        update_opener = &opener;
    }
    // Members of this class are destroyed before those of WindowTest. Without the reset, the
    // window would outlive the server and the opener that update_opener points to.
    ~UpdateDialogueTest() override {
        // The window goes before the server and the client it talks through.
        window.reset();
        qunsetenv("TOLVANE_STAND_IN_RECORD");
    }

    // Puts the digest into the manifest as it stands at the time of the call. A test that changes
    // the digest, directly or through serve_installer, therefore publishes afterwards.
    void publish(const std::string& version, const std::string& notes = "Fixes") {
        server.on("/latest.json", reply(200, manifest_body(version, server.url("/Setup.exe"), digest, notes)));
    }
    // Serves `body` as the installer; the manifest names its digest from then on.
    void serve_installer(const std::string& body) {
        digest = sha256_hex(body);
        server.on("/Setup.exe", reply(200, body));
    }

    // The window, talking to the test server, with its automatic check begun.
    MainWindow& start_checking() {
        // The status signal is connected after start(), so statuses begins with the first change
        // after start-up and does not hold the ready text.
        start();
        QObject::connect(window.get(), &MainWindow::status_changed,
                         [this](const QString& text) { statuses.push_back(text.toStdString()); });
        // The check begins from the event loop, so it has to be waited for. Going straight to
        // check_finished() could succeed before any check had started. EXPECT is used since ASSERT
        // cannot return from a function with a result.
        EXPECT_TRUE(wait_until([&] { return model().updates().check_running(); })) << "the check after start";
        return *window;
    }
    bool check_finished() {
        return wait_until([&] { return !model().updates().check_running(); });
    }
    // The window after its automatic check has ended.
    MainWindow& start_idle() {
        start_checking();
        EXPECT_TRUE(check_finished());
        return *window;
    }
    // A real click, which a disabled button ignores, so a check that starts this way also proves
    // that the button was enabled.
    void press_update_button() { QTest::mouseClick(widget("update_button"), Qt::LeftButton); }

    std::string installer() const { return app_update_directory + "/Tolvane_CAN_Setup_" + kOffered + ".exe"; }
    std::string log_text() const { return read_text(app_log_path); }

    tolvane::test::TestServer server{test_authority().server_identity()};
    // Given the test authority's CA file, because the server's certificate is issued by that
    // authority and would not verify otherwise.
    HttpsOpener opener{{test_authority().ca_file(), std::chrono::milliseconds(5000)}};
    // Matches the body "installer bytes". A test that serves other bytes without changing this
    // gets a digest failure, which some tests want.
    std::string digest = sha256_hex("installer bytes");
    std::string record = temp.file("installer-record.txt");
    std::vector<std::string> statuses;
};

TEST_F(UpdateDialogueTest, TheAutomaticCheckWithoutANewerVersionOnlyDisablesTheButtonWhileItRuns) {
    Gate gate;
    // Replaces the answer set by the constructor. Without the gate, the check could end before the
    // disabled button is seen.
    server.on("/latest.json", gate.holding(reply(200, manifest_body(app_version, server.url("/Setup.exe"), digest))));
    start_checking();
    EXPECT_FALSE(widget("update_button")->isEnabled());
    EXPECT_EQ(status(), kReady);
    gate.open();
    ASSERT_TRUE(check_finished());
    EXPECT_TRUE(widget("update_button")->isEnabled());
    EXPECT_EQ(status(), kReady);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(server.hits("/latest.json"), 1);
}

TEST_F(UpdateDialogueTest, AFailedAutomaticCheckLeavesOnlyOneInformationLine) {
    server.on("/latest.json", reply(500, "down"));
    start_idle();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(status(), kReady);
    EXPECT_TRUE(widget("update_button")->isEnabled());
    const std::string log = log_text();
    const std::string line = " INFO 更新检查失败：无法连接更新服务\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The first and the last match being at the same place means the line occurs exactly once.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "one line";
    const std::string causes =
        line + "UpdateError: 无法连接更新服务\n原因：OSError: HTTP status 500: " + server.url("/latest.json") + "\n";
    EXPECT_NE(log.find(causes), std::string::npos) << "with its causes below it: " << log;
}

TEST_F(UpdateDialogueTest, AManualCheckWithTheLatestVersionSaysSoInTheStatusAndABox) {
    start_idle();
    press_update_button();
    // Read before the event loop runs again, so the click itself must set the status and disable
    // the button, not the server's answer.
    EXPECT_EQ(status(), "正在检查更新…");
    EXPECT_FALSE(widget("update_button")->isEnabled());
    ASSERT_TRUE(check_finished());
    const std::string latest = "当前已是最新版本（V" + app_version + "）。";
    EXPECT_EQ(status(), latest);
    // The automatic check also found the latest version but opened no box, so this one box belongs
    // to the click.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "info");
    EXPECT_EQ(dialogs.calls[0].title, "检查更新");
    EXPECT_EQ(dialogs.calls[0].text, latest);
    EXPECT_TRUE(widget("update_button")->isEnabled());
    // One request from the automatic check and one from the click.
    EXPECT_EQ(server.hits("/latest.json"), 2);
}

// One way to spoil the manifest and the text the error box must show for it. The server is passed
// separately because it is a protected member, which a test derived from the fixture cannot reach
// through an UpdateDialogueTest reference.
struct CheckFailure {
    std::string name;
    std::function<void(UpdateDialogueTest&, tolvane::test::TestServer&)> spoil;
    std::string message;
};

TEST_F(UpdateDialogueTest, AFailedManualCheckShowsItsMessageAndEnablesTheButtonAgain) {
    // The case that changes the address comes last, as its setting stays for the rest of the test
    // and later cases would no longer reach the server. It also shows that the address is read
    // anew for a check and not kept from start-up.
    const std::vector<CheckFailure> cases{
        {"ServerError", [](auto&, auto& s) { s.on("/latest.json", reply(500, "down")); }, "无法连接更新服务"},
        {"NotJson", [](auto&, auto& s) { s.on("/latest.json", reply(200, "<html>")); }, "更新清单不是有效 JSON"},
        {"BadVersion",
         [](auto&, auto& s) {
             s.on("/latest.json", reply(200, manifest_body("2.0.0-beta", s.url("/Setup.exe"), sha256_hex("x"))));
         },
         "无效版本号：2.0.0-beta"},
        {"PlainHttpLocation",
         [](auto&, auto&) { qputenv("TOLVANE_CAN_UPDATE_MANIFEST_URL", "http://127.0.0.1:9/latest.json"); },
         "更新清单地址 必须是 HTTPS 地址"},
    };
    // The automatic check runs against the good manifest first, so each failure below comes from a
    // click.
    start_idle();
    for (const auto& c : cases) {
        c.spoil(*this, server);
        dialogs.calls.clear();
        press_update_button();
        ASSERT_TRUE(check_finished()) << c.name;
        EXPECT_EQ(status(), "检查更新失败") << c.name;
        ASSERT_EQ(dialogs.calls.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.calls[0].kind, "error") << c.name;
        EXPECT_EQ(dialogs.calls[0].title, "检查更新失败") << c.name;
        EXPECT_EQ(dialogs.calls[0].text, c.message) << c.name;
        EXPECT_TRUE(widget("update_button")->isEnabled()) << c.name;
        EXPECT_NE(log_text().find("INFO 更新检查失败：" + c.message + "\n"), std::string::npos) << c.name;
    }
}

TEST_F(UpdateDialogueTest, DecliningTheOfferReturnsToIdleAndTheNextCheckOffersItAgain) {
    // Set before the start because the automatic check asks its question as soon as it finds the
    // newer version.
    dialogs.answer_yes = false;
    publish(kOffered);
    start_idle();
    ASSERT_EQ(dialogs.calls.size(), 1u) << "an automatic check asks too";
    EXPECT_EQ(dialogs.calls[0].kind, "question");
    EXPECT_EQ(dialogs.calls[0].title, "发现新版本");
    EXPECT_EQ(dialogs.calls[0].text,
              "当前版本：V" + app_version + "\n最新版本：V9.9.9\n\n更新说明：\nFixes\n\n是否立即下载并安装？");
    EXPECT_EQ(status(), kReady);
    EXPECT_TRUE(widget("update_button")->isEnabled());
    EXPECT_FALSE(model().updates().download_running());

    // Empty notes must not leave a bare heading in the question; a fixed sentence takes their
    // place.
    publish(kOffered, "");
    press_update_button();
    ASSERT_TRUE(check_finished());
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_NE(dialogs.calls[1].text.find("更新说明：\n暂无更新说明。\n"), std::string::npos) << dialogs.calls[1].text;
    EXPECT_EQ(status(), "正在检查更新…") << "a declined offer leaves the status as it was";
    EXPECT_EQ(server.hits("/Setup.exe"), 0);
}

TEST_F(UpdateDialogueTest, AnAcceptedUpdateIsDownloadedVerifiedStartedAndTheWindowClosesAfterwards) {
    const bool quit_on_close = QApplication::quitOnLastWindowClosed();
    // Closing the last window would otherwise ask the application to quit, which would disturb the
    // event loop that wait_until depends on. The old setting is put back after the wait.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string stand_in = read_text(TOLVANE_STAND_IN_INSTALLER);
    // Serves a program that can really be started. The digest is set here and reaches the manifest
    // with the publish that follows.
    serve_installer(stand_in);
    publish(kOffered);
    start();
    window->show();
    bool visible_when_starting = false;
    // Connected before the event loop runs, so the first progress text is not missed. The slot
    // runs while the status is being set, so it sees whether the window is still open at that very
    // moment.
    QObject::connect(window.get(), &MainWindow::status_changed, [&](const QString& text) {
        statuses.push_back(text.toStdString());
        if (text == "安装程序即将启动，应用将关闭。") visible_when_starting = window->isVisible();
    });

    // Works only because the window was shown above; a window that was not yet visible would end
    // the wait at once.
    ASSERT_TRUE(wait_until([&] { return !window->isVisible(); }));
    QApplication::setQuitOnLastWindowClosed(quit_on_close);
    EXPECT_TRUE(visible_when_starting) << "the window closes a moment after the installer starts";
    EXPECT_EQ(dialogs.calls_of("question").size(), 1u);
    EXPECT_TRUE(dialogs.calls_of("error").empty());
    // How many progress steps lie between depends on the installer's size, so just the first, the
    // last but one and the last are fixed.
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), "正在下载 V9.9.9：0%");
    EXPECT_EQ(statuses[statuses.size() - 2], "正在下载 V9.9.9：100%");
    EXPECT_EQ(statuses.back(), "安装程序即将启动，应用将关闭。");
    EXPECT_TRUE(model().updates().download_running()) << "nothing new starts before the window is gone";
    EXPECT_FALSE(widget("update_button")->isEnabled());

    EXPECT_EQ(read_text(installer()), stand_in);
    // The installer is a process of its own and writes its record in its own time, so the file is
    // waited for.
    ASSERT_TRUE(wait_until([&] { return fs::exists(record); }));
    EXPECT_EQ(read_text(record), "arguments:1\n/CLOSEAPPLICATIONS\nfolder:" + app_update_directory + "\n");
}

TEST_F(UpdateDialogueTest, ProgressFollowsTheAnnouncedTotalAndAFailedStartKeepsTheInstaller) {
    // These bytes pass the digest check but are no program, so the download succeeds and the start
    // fails.
    const std::string body(3000000, 'x');
    serve_installer(body);
    publish(kOffered);
    start_idle();
    ASSERT_TRUE(wait_until([&] { return !model().updates().download_running(); }));
    // The steps fit blocks of 1 MiB with the percentage rounded down: 1048576 of 3000000 bytes is
    // 34.95 and gives 34%, 2097152 is 69.9 and gives 69%, and the rest completes 100%.
    EXPECT_EQ(statuses, (std::vector<std::string>{"正在下载 V9.9.9：0%", "正在下载 V9.9.9：34%", "正在下载 V9.9.9：69%",
                                                  "正在下载 V9.9.9：100%", "无法启动安装程序"}));
    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "无法启动安装程序");
    EXPECT_EQ(errors[0].text, "无法启动安装程序");
    EXPECT_TRUE(widget("update_button")->isEnabled());
    EXPECT_EQ(read_text(installer()), body) << "a downloaded installer that did not start stays";
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(UpdateDialogueTest, AWrongDigestFailsTheDownloadWithoutATotalShownAsAnEllipsis) {
    const std::string body = "installer bytes that were tampered with";
    server.on("/Setup.exe",
              [body](Exchange& exchange) { exchange.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body); });
    publish(kOffered);  // with the digest of other bytes
    start_idle();
    ASSERT_TRUE(wait_until([&] { return !model().updates().download_running(); }));
    EXPECT_EQ(statuses, (std::vector<std::string>{"正在下载 V9.9.9：0%", "正在下载 V9.9.9：…", "下载安装包失败"}));
    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "下载安装包失败");
    // The title and the status name the step that failed, and the text gives the reason. Here the
    // two differ; for a server error they are the same.
    EXPECT_EQ(errors[0].text, "安装包完整性校验失败");
    EXPECT_TRUE(widget("update_button")->isEnabled());
    EXPECT_FALSE(fs::exists(installer()));
    EXPECT_NE(log_text().find(" ERROR 更新下载安装失败\n"), std::string::npos) << log_text();

    // Declined this time, so the new check ends at its question and no second download starts. The
    // two questions are this one and the one from the automatic check.
    dialogs.answer_yes = false;
    press_update_button();  // a new check can start at once
    ASSERT_TRUE(check_finished());
    EXPECT_EQ(dialogs.calls_of("question").size(), 2u);
}

struct DownloadFailure {
    std::string name;
    tolvane::test::Handler installer;  // how the server answers for the installer
    std::string message;
};

TEST_F(UpdateDialogueTest, EveryFailedDownloadShowsItsMessageAndLeavesNoInstaller) {
    // A complete body with the wrong digest, an HTTP error, and a body that ends early: 1000 bytes
    // are announced and 9 are sent. Only the first gets as far as the digest check, so it alone
    // has its own message.
    const std::vector<DownloadFailure> cases{
        {"OtherBytes", reply(200, "not the installer that was announced"), "安装包完整性校验失败"},
        {"Missing", reply(404, "gone"), "下载安装包失败"},
        {"CutShort",
         [](Exchange& exchange) { exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly this"); },
         "下载安装包失败"},
    };
    // Idle first and published afterwards, so the automatic check offers nothing and each download
    // in the loop starts from a click.
    start_idle();
    publish(kOffered);
    for (const auto& c : cases) {
        server.on("/Setup.exe", c.installer);
        dialogs.calls.clear();
        press_update_button();
        // The click starts a check that leads into a download, so both must have ended. Waiting
        // for the check alone would look at the result too early.
        ASSERT_TRUE(wait_until([&] {
            return !model().updates().check_running() && !model().updates().download_running();
        })) << c.name;
        EXPECT_EQ(status(), "下载安装包失败") << c.name;
        const auto errors = dialogs.calls_of("error");
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].title, "下载安装包失败") << c.name;
        EXPECT_EQ(errors[0].text, c.message) << c.name;
        EXPECT_TRUE(widget("update_button")->isEnabled()) << c.name;
        EXPECT_FALSE(fs::exists(installer())) << c.name;
        EXPECT_FALSE(fs::exists(installer() + ".part")) << c.name;
    }
    // app.log keeps each failure's causes below it, the HTTP status among them
    EXPECT_NE(log_text().find(" ERROR 更新下载安装失败\nUpdateError: 下载安装包失败\n原因：OSError: HTTP status 404: " +
                              server.url("/Setup.exe") + "\n"),
              std::string::npos)
        << log_text();
}

// The download's temporary files in the updates folder.
std::vector<fs::path> temporary_files() {
    std::vector<fs::path> found;
    // With the error code, a missing updates folder gives an empty list instead of an exception.
    // This matters because the tests poll this function before the download has created the
    // folder.
    std::error_code ec;
    for (fs::directory_iterator it(app_update_directory, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().string().ends_with(".part")) found.push_back(it->path());
    return found;
}

// Half the installer, then silence until the client hangs up.
tolvane::test::Handler stalling_installer(const std::string& body) {
    return [body](Exchange& exchange) {
        const std::string response = http_response(200, body);
        // If the client is already gone the send fails and the pause is skipped. Otherwise the
        // pause holds the download half done, for at most 15 seconds, so a test can act in the
        // middle of it.
        if (exchange.send(response.substr(0, response.size() / 2))) exchange.pause(std::chrono::seconds(15));
    };
}

TEST_F(UpdateDialogueTest, TheCancelInTheStatusBarStopsTheDownloadAndLeavesNoFile) {
    const std::string body(3 * 1048576, 'c');
    // Set by hand instead of through serve_installer, which would install a handler that sends the
    // whole body. It still has to come before publish.
    digest = sha256_hex(body);
    server.on("/Setup.exe", stalling_installer(body));
    publish(kOffered);
    start_idle();
    window->show();
    // Waits for the temporary file as well as for the running flag; otherwise the later check that
    // no file is left could pass without one having existed.
    ASSERT_TRUE(wait_until([&] { return model().updates().download_running() && !temporary_files().empty(); }));
    QPushButton* cancel = widget("update_cancel_button");
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->text().toStdString(), "取消下载");
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Checked directly after the click, with no event loop between, so the file must be removed
    // within the click itself. The running flag may drop a little later, which is why it is waited
    // for below.
    EXPECT_TRUE(temporary_files().empty()) << "gone at once";
    ASSERT_TRUE(wait_until([&] { return !model().updates().download_running(); }));
    EXPECT_EQ(status(), "已取消下载更新。");
    EXPECT_FALSE(widget("update_cancel_button")->isVisible());
    EXPECT_TRUE(widget("update_button")->isEnabled());
    // Cancelling is the user's choice, so it ends with a status text and without an error box.
    EXPECT_TRUE(dialogs.calls_of("error").empty());
    EXPECT_FALSE(fs::exists(installer()));
}

TEST_F(UpdateDialogueTest, ClosingTheWindowMidDownloadLeavesNoTemporaryFile) {
    const std::string body(3 * 1048576, 'c');
    digest = sha256_hex(body);
    server.on("/Setup.exe", stalling_installer(body));
    publish(kOffered);
    start_idle();
    ASSERT_TRUE(wait_until([&] { return !temporary_files().empty(); }));
    window->close();
    // The window is destroyed before the folder is checked, so the download has to be ended and
    // tidied up by then, not at some later time.
    window.reset();
    EXPECT_TRUE(temporary_files().empty());
}

TEST_F(UpdateDialogueTest, ClosingTheWindowDuringACheckEndsItAtOnce) {
    // The pause is far longer than the one second allowed below, as is the opener's 5 seconds, so
    // closing passes only if it breaks off the waiting request.
    server.on("/latest.json", [](Exchange& exchange) { exchange.pause(std::chrono::seconds(20)); });  // never answers
    start_checking();
    window->show();
    ASSERT_TRUE(wait_until([&] { return server.hits("/latest.json") == 1; }));
    QTest::qWait(300);  // the check waits for its answer now
    // The steady clock is not moved by changes to the system time, which could otherwise distort
    // the measured second.
    const auto closing = std::chrono::steady_clock::now();
    window->close();
    const auto took = std::chrono::steady_clock::now() - closing;
    EXPECT_FALSE(window->isVisible());
    EXPECT_LT(took, std::chrono::seconds(1)) << "the window waited for the check";
    window.reset();
    EXPECT_NE(log_text().find(" INFO 更新检查失败：已取消检查更新\n"), std::string::npos) << log_text();
}

TEST_F(UpdateDialogueTest, AnotherWindowStartingItsDownloadDuringTheQuestionIsToldAsAtTheQuestion) {
    publish(kOffered);
    // Lives outside the callback so that the lock stays held after the question is answered.
    // Released earlier, it would let this window's download go ahead.
    std::unique_ptr<platform::DownloadLock> other_window;
    // Runs while the question is open: the offer was made with the lock free, and the lock is
    // taken before the yes is acted on. The folder is created first because the lock file needs a
    // place to lie.
    dialogs.while_asking = [&] {
        fs::create_directories(app_update_directory);
        other_window = platform::DownloadLock::try_acquire(fs::path(app_update_directory));
    };
    start_idle();
    ASSERT_NE(other_window, nullptr);
    ASSERT_TRUE(wait_until([&] { return !model().updates().download_running(); }));
    const std::string notice = translate("zh-CN", "update_download_in_progress");
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].kind, "info");
    EXPECT_EQ(dialogs.calls[1].title, "发现新版本") << "the whole title, as when the other window came first";
    EXPECT_EQ(dialogs.calls[1].text, notice);
    EXPECT_EQ(status(), notice);
    EXPECT_TRUE(widget("update_button")->isEnabled());
    EXPECT_NE(log_text().find(" INFO 更新下载未开始：已有更新正在下载\n"), std::string::npos) << log_text();
    // Another window's download is an expected situation, so it is logged as information and no
    // error may appear.
    EXPECT_EQ(log_text().find(" ERROR "), std::string::npos) << log_text();
    EXPECT_EQ(server.hits("/Setup.exe"), 0);
}

TEST_F(UpdateDialogueTest, ALongVersionIsShortenedInTheQuestionAndAnImpossibleOneRefused) {
    dialogs.answer_yes = false;
    // Four characters and 200 nines make 204, the total named in the shortened text; the first 120
    // are shown.
    const std::string long_version = "9.9." + std::string(200, '9');
    publish(long_version);
    start_idle();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "question");
    EXPECT_EQ(dialogs.calls[0].text.find(long_version), std::string::npos) << "shortened";
    EXPECT_NE(dialogs.calls[0].text.find("（已截断：仅显示前 120 个字符，共 204 个）"), std::string::npos)
        << dialogs.calls[0].text;

    // Refused as an invalid version during the check, so no question is asked. The limit of 400
    // bytes below shows that the error text is shortened too.
    publish("9.9." + std::string(200000, '9'));  // its installer's name could not exist
    press_update_button();
    ASSERT_TRUE(check_finished());
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].kind, "error");
    EXPECT_EQ(dialogs.calls[1].title, "检查更新失败");
    EXPECT_TRUE(dialogs.calls[1].text.starts_with("无效版本号：9.9.999")) << dialogs.calls[1].text.substr(0, 100);
    EXPECT_LT(dialogs.calls[1].text.size(), 400u);
    EXPECT_EQ(server.hits("/Setup.exe"), 0);
}

TEST_F(UpdateDialogueTest, ALockFileThatCannotBeUsedIsNamedInTheBox) {
    const std::string lock = app_update_directory + "/.download.lock";
    // A directory with something in it stands where the lock file belongs, so the lock cannot be
    // opened and the directory must not be cleared away.
    fs::create_directories(lock + "/someone's");  // not a stale entry: not replaced
    // The installer on offer is valid, so the error can come only from the lock. The hit count of
    // 0 at the end shows that the lock is taken before anything is requested.
    serve_installer("installer bytes");
    publish(kOffered);
    start_idle();
    ASSERT_TRUE(wait_until([&] { return !model().updates().download_running(); }));
    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "下载安装包失败");
    EXPECT_EQ(errors[0].text, "无法使用下载锁文件：'" + lock + "'");
    EXPECT_TRUE(fs::is_directory(lock + "/someone's"));
    EXPECT_EQ(server.hits("/Setup.exe"), 0);
}

TEST_F(UpdateDialogueTest, ALanguageSwitchDuringACheckKeepsTheButtonDisabledAndStartsNoSecond) {
    Gate gate;
    server.on("/latest.json", gate.holding(reply(200, manifest_body(app_version, server.url("/Setup.exe"), digest))));
    start_checking();
    model().choose_language("English");
    EXPECT_TRUE(model().updates().check_running());
    EXPECT_FALSE(widget("update_button")->isEnabled()) << "the switch keeps the check's button";
    // Called on the updater directly, because a click on the disabled button would not reach it.
    // The running check must itself turn the second one away, and the unchanged ready text shows
    // that it did.
    model().updates().check_for_updates(true);
    EXPECT_EQ(status(), translate("en", "ready")) << "no second check";
    gate.open();
    ASSERT_TRUE(check_finished());
    EXPECT_TRUE(widget("update_button")->isEnabled());
    EXPECT_EQ(server.hits("/latest.json"), 1);

    // Puts back a plain answer without the gate. The second check then has to report in the
    // language chosen during the first.
    publish(app_version);
    press_update_button();
    EXPECT_EQ(status(), "Checking for updates…");
    ASSERT_TRUE(check_finished());
    EXPECT_EQ(status(), "You already have the latest version (V" + app_version + ").");
    EXPECT_EQ(server.hits("/latest.json"), 2);
}

}  // namespace
}  // namespace tolvane::app::test
