/*
 * Runs download_update() against a local server or a scripted opener and checks three results: the
 * file at the destination, the progress calls and the kind of error. The fixture pairs a body with
 * its digest, and its download helper records progress in `calls`, which keeps growing within a
 * test, so tests that compare the whole list after repeated downloads clear it first. A failed
 * transfer, digest check or write to the temporary file is expected as UpdateError, a folder or
 * rename failure as IoError. Failure tests put an old installer in place beforehand to see that it
 * survives.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "common/file_io.hpp"
#include "update/failure_chain.hpp"
#include "update/update_client.hpp"
#include "update_test_support.hpp"

namespace tolvane {
namespace {

using test::reply;
using test::update_error_message;
namespace fs = std::filesystem;

// Bytes that differ from position to position, so a lost or repeated piece shows.
std::string payload(std::size_t size) {
    std::string data(size, '\0');
    // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern, so byte 0 is 0 but
    // byte 256 is 1, and losing exactly 256 bytes still shows.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

struct ProgressCall {
    std::uint64_t received;
    std::optional<std::uint64_t> total;
    bool operator==(const ProgressCall&) const = default;
};

class DownloadUpdate : public test::UpdateServerTest {
protected:
    // Serves `body` with a Content-Length at /Setup.exe and offers it with its digest.
    UpdateInfo offer(const std::string& body) {
        server.on("/Setup.exe", reply(200, body));
        return offer_served(body);
    }
    // Registers no handler, so the caller decides what the server sends. Tests with other paths
    // overwrite download_url and keep the digest of the intact body.
    UpdateInfo offer_served(const std::string& body) const {
        return {"1.4.0", server.url("/Setup.exe"), test::sha256_hex(body), ""};
    }
    std::string download(const UpdateInfo& update, Opener* through = nullptr) {
        return download_update(
            update, destination,
            [this](auto received, auto total) {
                calls.push_back({received, total});
            },
            through ? through : &opener);
    }
    std::string failure(const UpdateInfo& update, Opener* through = nullptr) {
        return update_error_message([&] { download(update, through); });
    }
    // The earlier installer is still there, unchanged, and no temporary file is left.
    void expect_old_installer_kept() const {
        EXPECT_EQ(read_file(destination), "old installer");
        expect_no_temporary_file();
    }
    // Needs the folder to exist, since directory_iterator throws on a missing one. Files without
    // the .part ending, such as the installer, are ignored.
    void expect_no_temporary_file() const {
        for (const auto& entry : fs::directory_iterator(fs::path(destination).parent_path()))
            EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
    }

    // The updates folder is not created here, so a test that puts an old installer in place has to
    // create it first.
    std::string destination = folder.file("updates/Tolvane_CAN_Setup_1.4.0.exe");
    std::vector<ProgressCall> calls;
};

TEST_F(DownloadUpdate, StreamsInChunksReportingTheGrowingCount) {
    const std::string body = payload(2 * kDownloadChunkSize + 12345);
    const auto update = offer(body);
    EXPECT_EQ(download(update), destination);  // the missing updates folder is created
    EXPECT_EQ(read_file(destination), body);
    expect_no_temporary_file();
    const std::uint64_t total = body.size();
    // The counts are running totals, not piece sizes: two full chunks and then the remaining 12345
    // bytes give three calls, the last equal to the whole length.
    EXPECT_EQ(calls, (std::vector<ProgressCall>{
                         {kDownloadChunkSize, total}, {2 * kDownloadChunkSize, total}, {total, total}}));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("User-Agent"), "Tolvane-CAN-Updater");
    EXPECT_EQ(requests[0].header("Accept"), std::nullopt);
}

TEST_F(DownloadUpdate, LeavesAVerifiedInstallerThatItsOwnerCanStart) {
    const auto update = offer("installer bytes");
    download(update);
    EXPECT_NE(fs::status(destination).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(DownloadUpdate, ReplacesAnEarlierInstallerOnlyWhenVerified) {
    fs::create_directories(fs::path(destination).parent_path());
    write_file(destination, "old installer");
    const std::string body = payload(1000);
    const auto update = offer(body);
    auto wrong = update;
    wrong.sha256 = test::sha256_hex("something else");
    EXPECT_EQ(failure(wrong), "安装包完整性校验失败");
    expect_old_installer_kept();
    EXPECT_EQ(calls.back(), (ProgressCall{1000, 1000}));  // the whole body came; only the digest differed

    download(update);
    EXPECT_EQ(read_file(destination), body);
}

TEST_F(DownloadUpdate, ReportsNoTotalWithoutAContentLength) {
    const std::string body = payload(kDownloadChunkSize + 10);
    // chunked transfer coding, and a body that ends when the connection closes
    server.on("/chunked.exe", [body](test::Exchange& exchange) {
        std::string response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        // Transfer chunks of 300000 bytes are independent of kDownloadChunkSize. The first
        // progress call is still expected at a full kDownloadChunkSize, so how the server cuts the
        // body must not show in the counts.
        for (std::size_t at = 0; at < body.size(); at += 300000) {
            const std::string piece = body.substr(at, 300000);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            response += size + piece + "\r\n";
        }
        exchange.send(response + "0\r\n\r\n");
    });
    server.on("/closing.exe", [body](test::Exchange& exchange) {
        exchange.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
    });
    for (const char* path : {"/chunked.exe", "/closing.exe"}) {
        calls.clear();
        UpdateInfo update = offer_served(body);
        update.download_url = server.url(path);
        download(update);
        EXPECT_EQ(read_file(destination), body) << path;
        EXPECT_EQ(calls, (std::vector<ProgressCall>{{kDownloadChunkSize, std::nullopt}, {body.size(), std::nullopt}}))
            << path;
    }
}

// A transport whose response carries a chosen Content-Length, to check which values count.
class FixedResponseOpener : public Opener {
public:
    FixedResponseOpener(std::optional<std::string> length, std::string body)
        : length_(std::move(length)), body_(std::move(body)) {}
    std::unique_ptr<HttpResponse> open(const HttpRequest&) override {
        struct Response : HttpResponse {
            std::optional<std::string> length;
            std::string rest;
            std::optional<std::string> header(std::string_view name) const override {
                return name == "Content-Length" ? length : std::nullopt;
            }
            std::string read(std::size_t max_bytes) override {
                std::string piece = rest.substr(0, max_bytes);
                rest.erase(0, piece.size());
                return piece;
            }
        };
        auto response = std::make_unique<Response>();
        response->length = length_;
        response->rest = body_;
        return response;
    }

private:
    std::optional<std::string> length_;
    std::string body_;
};

TEST_F(DownloadUpdate, CountsOnlyADecimalContentLengthAsTheTotal) {
    // The body is nine bytes throughout, so one progress call is expected per case. Announcing 12
    // or 3000000 only changes the reported total; the download still succeeds because the digest
    // matches. The last value has 23 digits, more than 64 bits can hold, and so counts as no
    // total.
    const std::string body = "installer";
    const struct {
        std::optional<std::string> header;
        std::optional<std::uint64_t> total;
    } cases[] = {
        {"9", 9},
        {"0012", 12},
        {"3000000", 3000000},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"+9", std::nullopt},
        {"-9", std::nullopt},
        {"9 ", std::nullopt},
        {"9.0", std::nullopt},
        {"0x9", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        calls.clear();
        FixedResponseOpener transport(c.header, body);
        download(offer_served(body), &transport);
        EXPECT_EQ(calls, (std::vector<ProgressCall>{{body.size(), c.total}})) << c.header.value_or("(none)");
    }
}

TEST_F(DownloadUpdate, FailsOnABrokenTransferLeavingTheOldInstaller) {
    fs::create_directories(fs::path(destination).parent_path());
    const std::string body = payload(200000);
    server.on("/missing.exe", reply(404, "not here"));
    // This body matches the offered digest, so it is the status 500 alone that has to make the
    // download fail.
    server.on("/error.exe", reply(500, body));
    server.on("/cut.exe", [body](test::Exchange& exchange) {
        const std::string response = test::http_response(200, body);
        exchange.send(response.substr(0, response.size() - 1000));  // hangs up early
    });
    // With the scripted opener above, a length of "abc" just means no total. Over a real
    // connection the same header has to fail the download, although the whole body is sent.
    server.on("/rubbish-length.exe", [body](test::Exchange& exchange) {
        exchange.send("HTTP/1.1 200 OK\r\nContent-Length: abc\r\nConnection: close\r\n\r\n" + body);
    });
    test::TestServer plain(std::nullopt);
    plain.on("/Setup.exe", reply(200, body));
    server.on("/to-plain.exe", test::redirect_to(plain.url("/Setup.exe")));
    for (const char* path : {"/missing.exe", "/error.exe", "/cut.exe", "/rubbish-length.exe", "/to-plain.exe"}) {
        write_file(destination, "old installer");
        UpdateInfo update = offer_served(body);
        update.download_url = server.url(path);
        EXPECT_EQ(failure(update), "下载安装包失败") << path;
        expect_old_installer_kept();
    }
    // The redirect has to be refused before a connection to its target is opened, not after a
    // request was made there.
    EXPECT_EQ(plain.connections(), 0);
}

TEST_F(DownloadUpdate, TimesOutOnlyWhenDataStopsComing) {
    const std::string body = payload(3 * 65536);
    const auto send_in_pieces = [body](std::chrono::milliseconds gap, std::size_t pieces_before_stall) {
        return [=](test::Exchange& exchange) {
            const std::string response = test::http_response(200, body);
            // Rounding up gives eight pieces, numbered 0 to 7 by `sent`. A false from pause or
            // send ends the handler, so a client that gives up can cut the long wait short.
            const std::size_t piece = response.size() / 8 + 1;
            for (std::size_t at = 0, sent = 0; at < response.size(); at += piece, ++sent) {
                const auto wait = sent == pieces_before_stall ? std::chrono::milliseconds(20000) : gap;
                if (!exchange.pause(wait) || !exchange.send(response.substr(at, piece))) return;
            }
        };
    };
    // Piece number 99 is never reached, so this handler does not stall; its gaps of 30 ms stay far
    // below the timeout of 1500 ms.
    server.on("/Setup.exe", send_in_pieces(std::chrono::milliseconds(30), 99));
    auto patient = opener_with_timeout(std::chrono::milliseconds(1500));
    download(offer_served(body), &patient);
    EXPECT_EQ(read_file(destination), body);

    write_file(destination, "old installer");
    // Pieces 0 to 3 go out at once, then the handler waits 20 seconds before piece 4, so the
    // timeout of 500 ms has to end the download.
    server.on("/Setup.exe", send_in_pieces(std::chrono::milliseconds(0), 4));  // half the body, then silence
    auto impatient = opener_with_timeout(std::chrono::milliseconds(500));
    EXPECT_EQ(failure(offer_served(body), &impatient), "下载安装包失败");
    expect_old_installer_kept();
}

TEST_F(DownloadUpdate, FailsWhenTheTemporaryFileCannotBeWrittenNamingTheCause) {
    const auto update = offer(payload(300000));
    fs::create_directories(fs::path(destination).parent_path());
    write_file(destination, "old installer");
    // The disk is full, as far as this process may write: files stop at 100 kB.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    // Just the soft limit is lowered. A process may raise it again up to the unchanged hard limit,
    // which makes the restore below possible without privileges.
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string chain;
    try {
        download(update);
    } catch (const UpdateError& error) {
        chain = failure_chain(error);
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);
    // rfind() from position 0 finds the text just at the very start, so this is a prefix test; the
    // path after the quote is left open. If nothing was thrown, `chain` is empty and the test
    // fails.
    EXPECT_EQ(chain.rfind("UpdateError: 下载安装包失败\n原因：OSError: [Errno 27] File too large: '", 0), 0u) << chain;
    EXPECT_EQ(read_file(destination), "old installer");
    expect_no_temporary_file();
}

TEST_F(DownloadUpdate, PassesFolderAndRenameFailuresOnAsFileErrors) {
    const auto update = offer("installer");
    const std::string blocked = folder.write("not-a-folder", "x");
    EXPECT_THROW(download_update(update, blocked + "/Setup.exe", {}, &opener), IoError);
    EXPECT_EQ(server.hits("/Setup.exe"), 0);

    // Here the download and the digest check succeed and the final rename fails, so the error has
    // to arrive as IoError and the verified temporary file has to be removed as well.
    fs::create_directories(destination + "/occupied");  // a non-empty folder cannot be replaced
    try {
        download_update(update, destination, {}, &opener);
        FAIL() << "no failure";
    } catch (const UpdateError&) {
        FAIL() << "reported as an update failure";
    } catch (const IoError&) {
    }
    expect_no_temporary_file();  // a later try downloads anew
}

}  // namespace
}  // namespace tolvane
