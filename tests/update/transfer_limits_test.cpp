// The limits a server cannot talk its way around: the manifest check ends by its
// deadline however slowly the answer drips, a download slower than the minimum rate
// fails, a fast but long download does not, and a cancel ends any wait.
#include <gtest/gtest.h>

#include "update/failure_chain.hpp"
#include "update/transfer_watch.hpp"
#include "update/update_client.hpp"
#include "update_test_support.hpp"

namespace tolvane {
namespace {

using namespace std::chrono_literals;

// Sends `head`, then `drop` every `gap` until the client hangs up (at most a minute).
test::Handler drip(const std::string& head, const std::string& drop, std::chrono::milliseconds gap) {
    return [=](test::Exchange& exchange) {
        if (!exchange.send(head)) return;
        for (int i = 0; i < 60000 / gap.count(); ++i)
            if (!exchange.pause(gap) || !exchange.send(drop)) return;
    };
}

class TransferLimits : public test::UpdateServerTest {
protected:
    // A client whose deadline and rate are short enough for a test.
    HttpsOpener limited{{test::test_authority().ca_file(), 1000ms, 1500ms, MinimumRate{2048, 500ms}}};

    std::string failure_chain_of(const std::function<void()>& action) {
        try {
            action();
        } catch (const UpdateError& error) {
            return failure_chain(error);
        }
        return "no UpdateError";
    }
};

TEST_F(TransferLimits, TheManifestCheckEndsByItsDeadlineHoweverSlowlyItDrips) {
    const std::string body = test::manifest_body("9.0.0", server.url("/Setup.exe"), std::string(64, 'a'));
    const struct {
        const char* label;
        test::Handler handler;
    } cases[] = {
        {"header lines", drip("HTTP/1.1 200 OK\r\n", "X-Wait: 1\r\n", 100ms)},
        {"body bytes", drip("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", " ", 100ms)},
    };
    for (const auto& c : cases) {
        server.on("/latest.json", c.handler);
        const std::string chain =
            failure_chain_of([&] { check_for_update("1.0.0", server.url("/latest.json"), &limited); });
        EXPECT_EQ(chain.rfind("UpdateError: 无法连接更新服务\n原因：OSError: deadline passed: ", 0), 0u)
            << c.label << ": " << chain;
    }
}

TEST_F(TransferLimits, ADownloadBelowTheMinimumRateFailsAndAFastOneMayTakeLonger) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 40000\r\n\r\n";
    server.on("/slow.exe", drip(head, std::string(64, 'x'), 100ms));  // 640 bytes a second
    const UpdateInfo slow{"9.0.0", server.url("/slow.exe"), test::sha256_hex(std::string(40000, 'x')), ""};
    const std::string chain =
        failure_chain_of([&] { download_update(slow, folder.file("a/Setup.exe"), {}, &limited); });
    EXPECT_EQ(chain.rfind("UpdateError: 下载安装包失败\n原因：OSError: too slow: ", 0), 0u) << chain;

    // 40 kB a second for two seconds: longer than the manifest's deadline, fast enough
    const std::string body(80000, 'y');
    server.on("/steady.exe", [body](test::Exchange& exchange) {
        const std::string response = test::http_response(200, body);
        for (std::size_t at = 0; at < response.size(); at += 4000)
            if (!exchange.pause(100ms) || !exchange.send(response.substr(at, 4000))) return;
    });
    const UpdateInfo steady{"9.0.0", server.url("/steady.exe"), test::sha256_hex(body), ""};
    EXPECT_EQ(download_update(steady, folder.file("b/Setup.exe"), {}, &limited), folder.file("b/Setup.exe"));
}

// Each rule alone, just before and just after its moment.
TEST(TransferWatch, AppliesEachRuleAtItsTime) {
    std::atomic<bool> cancelled{true};
    const std::string url = "https://h.example/x";
    const struct {
        HttpRequest request;
        std::chrono::milliseconds at;
        std::string message;
    } cases[] = {
        {{url, {}, 10000ms}, 9900ms, ""},
        {{url, {}, 10000ms}, 10100ms, "timed out: " + url},
        {{url, {}, 60000ms, 30000ms}, 29900ms, ""},
        {{url, {}, 60000ms, 30000ms}, 30100ms, "deadline passed: " + url},
        {{url, {}, 60000ms, std::nullopt, MinimumRate{1024, 5000ms}}, 4900ms, ""},
        {{url, {}, 60000ms, std::nullopt, MinimumRate{1024, 5000ms}}, 5100ms, "too slow: " + url},
        {{url, {}, 60000ms, std::nullopt, MinimumRate{0, 5000ms}}, 5100ms, ""},
        {{url, {}, 60000ms, std::nullopt, std::nullopt, &cancelled}, 0ms, "cancelled: " + url},
    };
    for (const auto& c : cases) {
        const TransferWatch watch(c.request, c.request.timeout);
        std::string message;
        try {
            watch.check_at(TransferWatch::Clock::now() + c.at);
        } catch (const IoError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message) << c.at.count();
    }
}

TEST(TransferWatch, WaitsNoLongerThanTheNextDecision) {
    std::atomic<bool> cancelled{false};
    const auto start = TransferWatch::Clock::now();
    const struct {
        HttpRequest request;
        std::chrono::milliseconds longest;
    } cases[] = {
        {{"https://h.example/x", {}, 10000ms}, 10000ms},
        {{"https://h.example/x", {}, 10000ms, 3000ms}, 3000ms},
        {{"https://h.example/x", {}, 10000ms, std::nullopt, MinimumRate{1, 2000ms}}, 2000ms},
        {{"https://h.example/x", {}, 10000ms, std::nullopt, std::nullopt, &cancelled}, 100ms},
    };
    for (const auto& c : cases) {
        const TransferWatch watch(c.request, c.request.timeout);
        const auto wait = watch.check_at(start);
        EXPECT_LE(wait, c.longest);
        EXPECT_GE(wait, c.longest - 50ms);
    }
}

}  // namespace
}  // namespace tolvane
