/*
 * Checks how check_for_update reads a manifest and reports its failures, with some cases for
 * download_update and the manifest location. A test sets the reply for a path on a local server,
 * runs the check through an opener and compares the offered update or the whole failure message.
 * Hit and connection counts then show how far a request got, which the message alone cannot tell,
 * since many transport failures share one text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "update/manifest_url.hpp"
#include "update/update_client.hpp"
#include "update_test_support.hpp"

namespace tolvane {
namespace {

using test::manifest_body;
using test::reply;
using test::update_error_message;

// 64 hexadecimal digits, the length of a SHA-256, so the manifest's format check accepts it. No
// test here compares it with a real installer.
const std::string kDigest(64, 'a');
const std::string kConnectFailed = "无法连接更新服务";

class CheckForUpdate : public test::UpdateServerTest {
protected:
    // Tests call this repeatedly for the one path and rely on the latest body being served.
    void publish(const std::string& body) {
        server.on("/latest.json", reply(200, body, {"Content-Type: application/json"}));
    }
    std::string manifest_url() const { return server.url("/latest.json"); }
    std::string installer_url() const { return server.url("/Setup.exe"); }
    // Returns the message so that one assertion compares it in full. The default version is older
    // than the valid ones published here, so a check that should be refused would otherwise offer
    // an update.
    std::string failure(const std::string& url, const char* current = "1.0.0") {
        return update_error_message([&] { check_for_update(current, url, &opener); });
    }
};

// The versions are chosen so that comparing text would fail: "1.10.0" sorts before "1.9.9", but 10
// is greater than 9. The result also shows the leading v dropped and the blanks around the notes
// trimmed.
TEST_F(CheckForUpdate, OffersANewerVersionAndSendsItsHeaders) {
    publish(manifest_body("v1.10.0", installer_url(), kDigest, "\n  Faster decoding\n"));
    const auto update = check_for_update("1.9.9", manifest_url(), &opener);
    ASSERT_TRUE(update);
    EXPECT_EQ(*update, (UpdateInfo{"1.10.0", installer_url(), kDigest, "Faster decoding"}));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/latest.json");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("User-Agent"), "Tolvane-CAN/1.9.9");
    EXPECT_EQ(server.hits("/Setup.exe"), 0);  // a check downloads nothing
}

// Covers an equal version, the same one with a leading v, a newer patch and a newer major number.
TEST_F(CheckForUpdate, OffersNothingWhenTheRunningVersionIsAsNew) {
    for (const char* current : {"1.4.0", "v1.4.0", "1.4.1", "2.0.0"}) {
        publish(manifest_body("1.4.0", installer_url(), kDigest));
        EXPECT_EQ(check_for_update(current, manifest_url(), &opener), std::nullopt) << current;
    }
}

// The running version becomes part of the User-Agent header, so a line break in it would start a
// second header. Zero connections show that the refusal comes before the server is contacted.
TEST_F(CheckForUpdate, SendsNoHeaderThatALineBreakWouldSplit) {
    publish(manifest_body("1.4.0", installer_url(), kDigest));
    EXPECT_EQ(failure(manifest_url(), "1.0.0\r\nX-Injected: yes"), kConnectFailed);
    EXPECT_EQ(server.connections(), 0);
}

// The running version is bad in all three steps, so the message reveals which check comes first: a
// failed request hides a bad manifest version, and that hides the running one.
TEST_F(CheckForUpdate, ValidatesTheRunningVersionOnlyAfterAValidManifest) {
    publish(manifest_body("1.4.0", installer_url(), kDigest));
    EXPECT_EQ(failure(manifest_url(), "未知版本"), "无效版本号：未知版本");
    publish(manifest_body("1.4", installer_url(), kDigest));
    EXPECT_EQ(failure(manifest_url(), "未知版本"), "无效版本号：1.4");
    server.on("/latest.json", reply(404, "gone"));
    EXPECT_EQ(failure(manifest_url(), "未知版本"), kConnectFailed);
}

// The body is a valid, newer manifest, so the status alone must cause the failure. The 301 is
// given no Location here, which leaves nothing to follow.
TEST_F(CheckForUpdate, ReportsAnyHttpFailureStatusAsNoConnection) {
    for (int status : {404, 500, 301}) {
        server.on("/latest.json", reply(status, manifest_body("9.0.0", installer_url(), kDigest)));
        EXPECT_EQ(failure(manifest_url()), kConnectFailed) << status;
    }
}

// No reply is set for this path. The outer error carries the text for the user and the nested
// IoError keeps the transport's reason; rethrow_if_nested throws nothing if that cause is lost,
// which fails the test.
TEST_F(CheckForUpdate, KeepsTheTransportFailureAsTheCause) {
    try {
        check_for_update("1.0.0", server.url("/missing.json"), &opener);
        FAIL() << "no failure";
    } catch (const UpdateError& error) {
        test::expect_catalogue_says_message(error);
        EXPECT_STREQ(error.what(), "无法连接更新服务");
        EXPECT_THROW(std::rethrow_if_nested(error), IoError);
    }
}

// A substitute transport that fails with `Failure` when opening.
template <typename Failure>
class FailingOpener : public Opener {
public:
    // No response is ever returned, so the exception's type is the one thing that differs between
    // the two uses below.
    std::unique_ptr<HttpResponse> open(const HttpRequest&) override { throw Failure("transport broke"); }
};

// An IoError becomes the message of the operation that met it, one for the check and another for
// the download. A logic_error must keep its type, so that a programming mistake is not reported as
// a network problem.
TEST_F(CheckForUpdate, WrapsTransportIoErrorsButPassesOtherFailuresOn) {
    FailingOpener<IoError> io_failure;
    EXPECT_EQ(update_error_message([&] { check_for_update("1.0.0", manifest_url(), &io_failure); }), kConnectFailed);
    FailingOpener<std::logic_error> other_failure;
    EXPECT_THROW(check_for_update("1.0.0", manifest_url(), &other_failure), std::logic_error);
    UpdateInfo update{"1.4.0", installer_url(), kDigest, ""};
    const std::string destination = folder.file("Setup.exe");
    EXPECT_EQ(update_error_message([&] { download_update(update, destination, {}, &io_failure); }), "下载安装包失败");
    EXPECT_THROW(download_update(update, destination, {}, &other_failure), std::logic_error);
    // Looked at after both downloads have failed, so a partly written installer would show up
    // here.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))  // nothing but the download lock
        EXPECT_EQ(entry.path().filename(), ".download.lock");
}

// The impostor's certificate comes from a separate authority. It would offer 9.0.0 if it were
// asked, and zero hits show that the connection fails before a request is handed over.
TEST_F(CheckForUpdate, RefusesAServerTheClientDoesNotTrust) {
    const test::TestPki stranger(folder.path(), "stranger");
    test::TestServer impostor(stranger.server_identity());
    impostor.on("/latest.json", reply(200, manifest_body("9.0.0", installer_url(), kDigest)));
    EXPECT_EQ(failure(impostor.url("/latest.json")), kConnectFailed);
    EXPECT_EQ(impostor.hits("/latest.json"), 0);
    // ...and the system's own store does not know the test authority either
    EXPECT_EQ(update_error_message([&] { check_for_update("1.0.0", manifest_url()); }), kConnectFailed);
}

// The server lives only inside the inner block, so its URL still names a real port on which
// nothing listens any more.
TEST_F(CheckForUpdate, ReportsAClosedPortAsNoConnection) {
    std::string url;
    {
        test::TestServer gone(test::test_authority().server_identity());
        url = gone.url("/latest.json");
    }
    EXPECT_EQ(failure(url), kConnectFailed);
}

// The chain is /old.json, /moved.json, /latest.json. The first step gives a full URL and the
// second only a path, which has to be resolved against the current server.
TEST_F(CheckForUpdate, FollowsRedirectsBetweenHttpsLocations) {
    publish(manifest_body("2.0.0", installer_url(), kDigest));
    server.on("/old.json", test::redirect_to(server.url("/moved.json")));
    server.on("/moved.json", test::redirect_to("/latest.json"));
    const auto update = check_for_update("1.0.0", server.url("/old.json"), &opener);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version, "2.0.0");
    EXPECT_EQ(server.hits("/latest.json"), 1);
}

// A server without an identity speaks plain HTTP. It holds a valid, newer manifest, so following
// the redirect would succeed and be noticed.
TEST_F(CheckForUpdate, RefusesARedirectToPlainHttp) {
    test::TestServer plain(std::nullopt);
    plain.on("/latest.json", reply(200, manifest_body("9.0.0", installer_url(), kDigest)));
    server.on("/latest.json", test::redirect_to(plain.url("/latest.json")));
    EXPECT_EQ(failure(manifest_url()), kConnectFailed);
    EXPECT_EQ(plain.connections(), 0);
}

// The three locations are plain HTTP, the same address with its first four letters replaced by
// ftp, and an HTTPS one without a host. All get the same message.
TEST_F(CheckForUpdate, RefusesAPlainHttpLocationBeforeAnyConnection) {
    test::TestServer plain(std::nullopt);
    plain.on("/latest.json", reply(200, manifest_body("9.0.0", installer_url(), kDigest)));
    for (const std::string& url :
         {plain.url("/latest.json"), "ftp" + plain.url("/latest.json").substr(4), std::string("https:///latest.json")})
        EXPECT_EQ(failure(url), "更新清单地址 必须是 HTTPS 地址") << url;
    EXPECT_EQ(plain.connections(), 0);
}

TEST_F(CheckForUpdate, WaitsForASlowServerWithinTheTimeOutOnly) {
    const std::string body = manifest_body("2.0.0", installer_url(), kDigest);
    // Builds a handler that pauses before each piece of 40 bytes; substr shortens the last, so 100
    // bytes go out as 40, 40 and 20. Body and gap are captured by copy because the handler runs
    // after this call has returned.
    const auto trickle = [body](std::chrono::milliseconds gap) {
        return [body, gap](test::Exchange& exchange) {
            const std::string response = test::http_response(200, body);
            for (std::size_t at = 0; at < response.size(); at += 40) {
                if (!exchange.pause(gap) || !exchange.send(response.substr(at, 40))) return;
            }
        };
    };
    auto quick = opener_with_timeout(std::chrono::milliseconds(1500));
    server.on("/slow.json", trickle(std::chrono::milliseconds(20)));  // well within the time-out between pieces
    EXPECT_TRUE(check_for_update("1.0.0", server.url("/slow.json"), &quick));

    // The handlers below stall for 20 s against a time-out of 500 ms, so the client has to give up
    // first.
    auto impatient = opener_with_timeout(std::chrono::milliseconds(500));
    server.on("/stalled.json", [body](test::Exchange& exchange) {
        const std::string response = test::http_response(200, body);
        if (exchange.send(response.substr(0, response.size() / 2))) exchange.pause(std::chrono::seconds(20));
    });
    EXPECT_EQ(update_error_message([&] { check_for_update("1.0.0", server.url("/stalled.json"), &impatient); }),
              kConnectFailed);
    // Here not even the status line arrives, whereas the stalled reply stops halfway through.
    server.on("/silent.json", [](test::Exchange& exchange) { exchange.pause(std::chrono::seconds(20)); });
    EXPECT_EQ(update_error_message([&] { check_for_update("1.0.0", server.url("/silent.json"), &impatient); }),
              kConnectFailed);
    EXPECT_EQ(server.hits("/stalled.json") + server.hits("/silent.json"), 2);  // both were answered, then stalled
}

// The padding is blanks, which JSON ignores, so the size alone decides whether the manifest can be
// read.
TEST_F(CheckForUpdate, ReadsAtMostTheManifestLimit) {
    std::string opening = manifest_body("2.0.0", installer_url(), kDigest);
    opening.pop_back();  // the closing brace comes after the padding
    // The result is exactly `size` bytes: an opening of 150 padded to 1000 gets 849 blanks and the
    // brace. `size` must exceed the opening's length, or the unsigned subtraction wraps round.
    const auto padded_to = [&](std::size_t size) {
        return opening + std::string(size - opening.size() - 1, ' ') + "}";
    };
    publish(padded_to(kManifestReadLimit));  // exactly at the limit: read whole
    EXPECT_TRUE(check_for_update("1.0.0", manifest_url(), &opener));
    publish(padded_to(kManifestReadLimit + 1));  // one byte beyond: the brace is cut off
    EXPECT_EQ(failure(manifest_url()), "更新清单不是有效 JSON");
    // Far beyond the limit the message is the same as for one byte too many.
    publish(padded_to(4 * kManifestReadLimit));
    EXPECT_EQ(failure(manifest_url()), "更新清单不是有效 JSON");
}

TEST_F(CheckForUpdate, RefusesABadManifestWithoutDownloadingAnything) {
    // The order of the checks shows too: the second body lacks two required fields, yet is refused
    // as invalid JSON because of its incomplete UTF-8 byte. In the last one, substr(2) leaves 62
    // digits of 64.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xEF\xBB\xBF" + manifest_body("2.0.0", installer_url(), kDigest), "更新清单不是有效 JSON"},
        {"{\"version\":\"2.0.0\xC3\"}", "更新清单不是有效 JSON"},
        {"not json", "更新清单不是有效 JSON"},
        {"[" + manifest_body("2.0.0", installer_url(), kDigest) + "]", "更新清单必须是 JSON 对象"},
        {R"({"version":2,"download_url":"https://h.example/a.exe","sha256":")" + kDigest + "\"}",
         "更新清单缺少 version、download_url 或 sha256"},
        {R"({"version":"2.0.0","download_url":"https://h.example/a.exe","sha256":")" + kDigest + R"(","notes":null})",
         "更新说明必须是文本"},
        {manifest_body("2.0.0-beta", installer_url(), kDigest), "无效版本号：2.0.0-beta"},
        {manifest_body("2.0.0", "http://127.0.0.1:9/Setup.exe", kDigest), "安装包地址 必须是 HTTPS 地址"},
        {manifest_body("2.0.0", server.url("/Setup.zip"), kDigest), "安装包必须是 .exe 文件"},
        {manifest_body("2.0.0", installer_url(), kDigest.substr(2)), "安装包 SHA-256 格式无效"},
    };
    for (const auto& [body, message] : cases) {
        publish(body);
        EXPECT_EQ(failure(manifest_url()), message) << body;
    }
    EXPECT_EQ(server.hits("/Setup.exe") + server.hits("/Setup.zip"), 0);
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnvironment {
public:
    // The old value is copied before the change, because the pointer from getenv may not survive
    // setenv. A null `value` removes the variable, which differs from setting it to empty text.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        // An empty optional means that the variable did not exist before, so it is removed again
        // and not left behind as empty text.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used
    // below do.
    const char* name_;
    std::optional<std::string> old_;
};

// Three states are told apart: set, set to empty text, and absent. Each block restores the
// variable before the next one begins.
TEST_F(CheckForUpdate, TakesTheManifestLocationFromTheEnvironment) {
    publish(manifest_body("2.0.0", installer_url(), kDigest));
    {
        // The temporary text lasts until the end of this declaration, which is enough because
        // setenv makes its own copy. The blanks and the line break around the URL must be trimmed.
        const ScopedEnvironment variable("TOLVANE_CAN_UPDATE_MANIFEST_URL", ("  " + manifest_url() + "\n").c_str());
        EXPECT_EQ(get_update_manifest_url(), manifest_url());
        // An empty location argument makes the check look in the environment.
        EXPECT_TRUE(check_for_update("1.0.0", "", &opener));
    }
    {
        const ScopedEnvironment variable("TOLVANE_CAN_UPDATE_MANIFEST_URL", "");  // set but empty: no fallback
        EXPECT_EQ(get_update_manifest_url(), "");
        EXPECT_EQ(failure(""), "更新清单地址 必须是 HTTPS 地址");
    }
    {
        // The default location is only inspected as text and not requested, so this test needs no
        // outside network.
        const ScopedEnvironment variable("TOLVANE_CAN_UPDATE_MANIFEST_URL", nullptr);
        EXPECT_EQ(get_update_manifest_url(), kDefaultUpdateManifestUrl);
        EXPECT_TRUE(kDefaultUpdateManifestUrl.starts_with("https://"));
        EXPECT_TRUE(kDefaultUpdateManifestUrl.ends_with("/latest.json"));
    }
    // The one hit comes from the first block; the empty location was refused without a request.
    EXPECT_EQ(server.hits("/latest.json"), 1);
}

}  // namespace
}  // namespace tolvane
