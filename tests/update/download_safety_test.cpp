// What nothing planted in the updates folder, no second window and no server may do to a
// download: write through a link, block it, mix two downloads, run without end, leave
// files behind, or publish anything but the verified bytes as a regular file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "common/file_io.hpp"
#include "update/platform/download_files.hpp"
#include "update/update_client.hpp"
#include "update_test_support.hpp"

extern char** environ;

namespace tolvane {
namespace {

using test::reply;
using test::update_error_message;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string payload(std::size_t size) {
    std::string data(size, '\0');
    // The product repeats every 256 bytes, and i / 509 shifts it by one as it goes on: bytes 0 and
    // 256 are both 0, byte 512 is 1. In a long body a lost or misplaced block therefore shows.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
    return data;
}

// Names in the folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fixture for downloads into one updates folder. `updates` lies inside the test's own folder and
// `victim` beside it, so a test can plant a link in `updates` and see whether the file outside was
// touched. `installer` is built from `updates` and must stay declared after it.
class DownloadSafety : public test::UpdateServerTest {
protected:
    DownloadSafety() { fs::create_directories(updates); }

    UpdateInfo offer(const std::string& body) {
        server.on("/Setup.exe", reply(200, body));
        return {"9.0.0", server.url("/Setup.exe"), test::sha256_hex(body), ""};
    }
    std::string download(const UpdateInfo& update, DownloadControl* control = nullptr) {
        return download_update(update, installer, {}, &opener, control);
    }
    // What the folder holds besides the lock file.
    std::vector<std::string> left_in_updates() const {
        auto names = names_in(updates);
        // Dropping the lock file lets an empty list mean that neither an installer nor a temporary
        // file is left; if it is absent, nothing is erased.
        std::erase(names, std::string(platform::DownloadLock::kFileName));
        return names;
    }

    std::string updates = folder.file("updates");
    std::string installer = updates + "/Tolvane_CAN_Setup_9.0.0.exe";
    std::string victim = folder.write("notes.txt", "forty-one bytes of notes someone depends");
};

TEST_F(DownloadSafety, NeverWritesThroughALinkPlantedUnderATemporaryOrTheInstallerName) {
    const std::string body = payload(283);
    const auto update = offer(body);
    // The test itself never creates this path. A download that opened the planted link for writing
    // would bring the file into being, which the loop checks for.
    const std::string dangling_target = folder.file("created-outside.exe");
    const struct {
        const char* name;
        std::string target;
    } plants[] = {
        {"Tolvane_CAN_Setup_9.0.0.exe.part", victim},           // the name earlier versions wrote to
        {"Tolvane_CAN_Setup_9.0.0.exe", victim},                // the installer's own name
        {"Tolvane_CAN_Setup_9.0.0.exe.part", dangling_target},  // a link to nothing yet
    };
    for (const auto& plant : plants) {
        fs::remove(updates + "/" + plant.name);
        fs::create_symlink(plant.target, updates + "/" + plant.name);
        EXPECT_EQ(download(update), installer) << plant.name;
        EXPECT_EQ(read_file(victim), "forty-one bytes of notes someone depends") << plant.name;
        // A finished installer gets its owner's execute bit. If that change followed the link, it
        // would show on the victim even with the text unchanged.
        EXPECT_EQ(fs::status(victim).permissions() & fs::perms::owner_exec, fs::perms::none) << plant.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dangling_target))) << plant.name;
        // symlink_status() looks at the name itself, so a link fails this check even when it leads
        // to a regular file; status() would follow it and pass.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(installer))) << "published as a file, never a link";
        EXPECT_EQ(read_file(installer), body) << plant.name;
        fs::remove(installer);
        fs::remove(updates + "/" + std::string(plant.name));
    }
}

TEST_F(DownloadSafety, AFifoInTheFolderDoesNotHoldTheDownloadUp) {
    const std::string body = payload(1000);
    const auto update = offer(body);
    const std::string fifo = updates + "/Tolvane_CAN_Setup_9.0.0.exe.part";
    // Opening a FIFO for writing blocks until someone opens it for reading, which nobody does
    // here, so a download that wrote to this name would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto running = std::async(std::launch::async, [&] { return download(update); });
    // The wait is bounded because a hang is the failure under test. FAIL() returns from the test,
    // and the destructor of a future from std::async waits for its task, so the blocked writer has
    // to be released first or the test would hang too.
    if (running.wait_for(20s) != std::future_status::ready) {
        ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));  // lets a blocked writer go on
        FAIL() << "the download waited for a reader of the FIFO";
    }
    EXPECT_EQ(running.get(), installer);
    EXPECT_EQ(read_file(installer), body);
}

TEST_F(DownloadSafety, RemovesTemporaryFilesThatEarlierDownloadsLeftButNothingElse) {
    const auto update = offer("installer bytes");
    const std::vector<std::string> stale = {"Tolvane_CAN_Setup_8.0.0.exe.part",
                                            "Tolvane_CAN_Setup_8.0.0.exe.0123456789abcdef.part"};
    for (const auto& name : stale) write_file(updates + "/" + name, "half an installer");
    // Near misses that must stay: a complete installer, a .part name without .exe before it, and
    // one with four digits in the middle where a leftover has sixteen.
    const std::vector<std::string> kept = {"Tolvane_CAN_Setup_8.0.0.exe", "notes.part", "setup.exe.0123.part"};
    for (const auto& name : kept) write_file(updates + "/" + name, "not ours to remove");
    // This name ends in .exe.part like a leftover, but it is a link and not a regular file, so it
    // has to stay and its target must survive.
    fs::create_symlink(victim, updates + "/linked.exe.part");
    download(update);
    EXPECT_EQ(left_in_updates(), (std::vector<std::string>{"Tolvane_CAN_Setup_8.0.0.exe", "Tolvane_CAN_Setup_9.0.0.exe",
                                                           "linked.exe.part", "notes.part", "setup.exe.0123.part"}));
    EXPECT_EQ(read_file(victim), "forty-one bytes of notes someone depends");
}

// A response that announces `length` and then sends `body`, or an endless body.
class ScriptedOpener : public Opener {
public:
    ScriptedOpener(std::optional<std::string> length, std::string body, bool endless = false)
        : length_(std::move(length)), body_(std::move(body)), endless_(endless) {}
    std::unique_ptr<HttpResponse> open(const HttpRequest&) override {
        struct Response : HttpResponse {
            std::optional<std::string> length;
            std::string rest;
            bool endless;
            std::optional<std::string> header(std::string_view name) const override {
                return name == "Content-Length" ? length : std::nullopt;
            }
            std::string read(std::size_t max_bytes) override {
                if (endless) return std::string(max_bytes, 'x');
                // Takes at most max_bytes from the front: ten bytes read four at a time come out
                // as 4, 4 and 2, then as an empty string, which marks the end.
                std::string piece = rest.substr(0, max_bytes);
                rest.erase(0, piece.size());
                return piece;
            }
        };
        auto response = std::make_unique<Response>();
        response->length = length_;
        response->rest = body_;
        response->endless = endless_;
        return response;
    }

private:
    std::optional<std::string> length_;
    std::string body_;
    bool endless_;
};

TEST_F(DownloadSafety, StopsABodyLongerThanAnnouncedOrThanTheLimit) {
    // The first case keeps the normal limit, so it is the announced 5 that stops a body of ten
    // bytes. The other two bodies never end, so what they run into is the limit of three chunks.
    const struct {
        const char* label;
        std::optional<std::string> length;
        std::string body;
        bool endless;
        std::uint64_t limit;
    } cases[] = {
        {"longer than its length", "5", "0123456789", false, kMaxInstallerBytes},
        {"no length, endless", std::nullopt, "", true, 3 * kDownloadChunkSize},
        {"a length above the limit", "99999999", "", true, 3 * kDownloadChunkSize},
    };
    for (const auto& c : cases) {
        ScriptedOpener transport(c.length, c.body, c.endless);
        DownloadControl control(c.limit);
        std::uint64_t most = 0;
        // The digest matches the scripted body, so the ten-byte case cannot fail for a wrong
        // checksum; its length alone has to make it fail.
        const UpdateInfo update{"9.0.0", "https://h.example/Setup.exe", test::sha256_hex(c.body), ""};
        EXPECT_EQ(update_error_message([&] {
                      download_update(
                          update, installer, [&](auto received, auto) { most = received; }, &transport, &control);
                  }),
                  "下载安装包失败")
            << c.label;
        EXPECT_LE(most, c.limit) << c.label;
        EXPECT_TRUE(left_in_updates().empty()) << c.label;
    }
}

TEST_F(DownloadSafety, IgnoresTheLengthOfAChunkedResponse) {
    const std::string body = payload(kDownloadChunkSize + 4321);
    server.on("/Setup.exe", [body](test::Exchange& exchange) {
        // In HTTP, chunked coding overrides Content-Length, so the 10 must neither cut the body
        // short nor be reported as the total. The body follows as a single chunk.
        std::string response =
            "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", body.size());
        exchange.send(response + size + body + "\r\n0\r\n\r\n");
    });
    std::vector<std::optional<std::uint64_t>> totals;
    download_update(
        {"9.0.0", server.url("/Setup.exe"), test::sha256_hex(body), ""}, installer,
        [&](auto, auto total) { totals.push_back(total); }, &opener);
    EXPECT_EQ(read_file(installer), body);
    EXPECT_EQ(totals, (std::vector<std::optional<std::uint64_t>>{std::nullopt, std::nullopt}));
}

TEST_F(DownloadSafety, NamesTheFolderThatCannotBeMade) {
    const struct {
        const char* label;
        std::function<void(const std::string&)> plant;
    } cases[] = {
        {"a link to nothing", [this](const std::string& at) { fs::create_symlink(folder.file("gone"), at); }},
        {"a plain file", [](const std::string& at) { write_file(at, "x"); }},
    };
    for (const auto& c : cases) {
        const std::string blocked = folder.file("blocked");
        fs::remove(blocked);
        c.plant(blocked);
        const UpdateInfo update = offer("installer");
        try {
            download_update(update, blocked + "/Tolvane_CAN_Setup_9.0.0.exe", {}, &opener);
            ADD_FAILURE() << c.label << ": no failure";
        } catch (const IoError& error) {
            const std::string message = error.what();
            // The message has to quote the folder and leave out the installer's name: that points
            // at what is in the way and shows that the folder step failed, not a later step on the
            // file.
            EXPECT_NE(message.find("'" + blocked + "'"), std::string::npos) << c.label << ": " << message;
            EXPECT_EQ(message.find("Tolvane_CAN_Setup"), std::string::npos) << c.label << ": " << message;
        }
    }
    EXPECT_EQ(server.hits("/Setup.exe"), 0);
}

// Serves `body` in two halves with `pause` between them.
test::Handler with_pause(std::string body, std::chrono::milliseconds pause) {
    return [body = std::move(body), pause](test::Exchange& exchange) {
        const std::string response = test::http_response(200, body);
        const std::size_t half = response.size() / 2;
        if (exchange.send(response.substr(0, half)) && exchange.pause(pause)) exchange.send(response.substr(half));
    };
}

TEST_F(DownloadSafety, OneDownloadAtATimePerFolderAndTheFirstStaysIntact) {
    const std::string body = payload(3 * kDownloadChunkSize);
    server.on("/Setup.exe", with_pause(body, 1500ms));
    const UpdateInfo update{"9.0.0", server.url("/Setup.exe"), test::sha256_hex(body), ""};
    auto first = std::async(std::launch::async, [&] { return download(update); });
    while (server.hits("/Setup.exe") == 0) std::this_thread::sleep_for(10ms);
    // A request has reached the server, so the first download already holds the lock, which is
    // taken before anything is fetched. The pause of 1500 ms leaves time for this check and the
    // next while it is still running.
    EXPECT_TRUE(download_running_in(updates));
    EXPECT_EQ(update_error_message([&] { download(update); }), "已有更新正在下载");
    EXPECT_EQ(first.get(), installer);
    EXPECT_EQ(read_file(installer), body) << "exactly the bytes that were hashed";
    EXPECT_EQ(server.hits("/Setup.exe"), 1);
    EXPECT_FALSE(download_running_in(updates));
}

// Holds the download lock of TOLVANE_TEST_HOLD_LOCK in a process of its own, until the
// file "<folder>/release" appears; says "<folder>/held" once it holds it.
TEST(DownloadLockHolder, HoldsTheLockForAnotherProcess) {
    const char* folder = std::getenv("TOLVANE_TEST_HOLD_LOCK");
    if (!folder) GTEST_SKIP() << "only run as the second process of a lock test";
    // `lock` lives to the end of the test, so the folder stays locked during the wait below. If
    // the assertion fails, "held" is never written and the process exits with a non-zero status.
    const auto lock = platform::DownloadLock::try_acquire(folder);
    ASSERT_NE(lock, nullptr);
    write_file(std::string(folder) + "/held", "");
    // 600 rounds of 50 ms end the wait after about 30 seconds, so this process does not linger if
    // nobody writes the release file.
    for (int i = 0; i < 600 && !fs::exists(std::string(folder) + "/release"); ++i) std::this_thread::sleep_for(50ms);
}

TEST_F(DownloadSafety, ADownloadInAnotherProcessKeepsThisOneOut) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=DownloadLockHolder.*";
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<std::string> environment = {"TOLVANE_TEST_HOLD_LOCK=" + updates};
    std::vector<char*> envp;
    // envp stores pointers into these strings, so `environment` must not change or go away before
    // posix_spawn() returns. The added variable stands ahead of the inherited ones, and a null
    // pointer has to end the list.
    for (auto& entry : environment) envp.push_back(entry.data());
    for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    for (int i = 0; i < 600 && !fs::exists(updates + "/held"); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(updates + "/held"));

    const auto update = offer("installer bytes");
    EXPECT_TRUE(download_running_in(updates));
    EXPECT_EQ(update_error_message([&] { download(update); }), "已有更新正在下载");
    EXPECT_EQ(server.hits("/Setup.exe"), 0) << "nothing is fetched while the other runs";

    write_file(updates + "/release", "");
    int status = 0;
    // Reaping the child first makes sure that its lock is gone before the last download starts. A
    // gtest program exits with 0 when its tests passed, so the status also reports the child's own
    // assertion.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(download(update), installer) << "the lock goes with the process";
}

TEST_F(DownloadSafety, ACancelStopsAWaitingDownloadAndLeavesNoFile) {
    const std::string body = payload(2 * kDownloadChunkSize);
    // The silence of 4000 ms is longer than the 2 s allowed after the cancel, so a download that
    // ends in time does so because of the cancel and not because the rest arrived.
    server.on("/Setup.exe", with_pause(body, 4000ms));
    const UpdateInfo update{"9.0.0", server.url("/Setup.exe"), test::sha256_hex(body), ""};
    DownloadControl control;
    auto running =
        std::async(std::launch::async, [&] { return update_error_message([&] { download(update, &control); }); });
    // wait until the temporary file exists, then cancel while the server is silent
    for (int i = 0; i < 500 && left_in_updates().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(left_in_updates().size(), 1u);
    control.cancel();
    // This is checked with no wait in between, perhaps while the worker is still returning, so the
    // file has to be gone by the time cancel() returns.
    EXPECT_TRUE(left_in_updates().empty()) << "the temporary file goes at once";
    ASSERT_EQ(running.wait_for(2s), std::future_status::ready) << "the wait for data ends with the cancel";
    EXPECT_EQ(running.get(), "已取消下载");
    EXPECT_TRUE(left_in_updates().empty());
    EXPECT_FALSE(download_running_in(updates));
}

}  // namespace
}  // namespace tolvane
