// The platform's HTTPS client (Windows under Wine) against a server that takes the
// connection and never answers: a cancel ends the wait within a fraction of a second,
// whatever the time-outs, and a manifest check ended so says that it was cancelled.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "common/errors.hpp"
#include "update/platform/https_opener.hpp"
#include "update/update_client.hpp"

namespace tolvane {
namespace {

using namespace std::chrono_literals;

// Listens on 127.0.0.1 and accepts nothing: the system completes each connection into
// the backlog, and no byte ever comes back.
class SilentServer {
public:
    SilentServer() {
#ifdef _WIN32
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
#endif
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
#ifdef _WIN32
        closesocket(listener_);
        WSACleanup();
#else
        close(listener_);
#endif
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

private:
#ifdef _WIN32
    SOCKET listener_ = INVALID_SOCKET;
#else
    int listener_ = -1;
#endif
    int port_ = 0;
};

// Runs `action` on a thread of its own, cancels it once it waits, and gives what it raised.
template <typename Error, typename Action>
std::string cancelled_while_waiting(std::atomic<bool>& cancelled, Action action) {
    auto running = std::async(std::launch::async, [&]() -> std::string {
        try {
            action();
        } catch (const Error& error) {
            return error.what();
        }
        return "no failure";
    });
    std::this_thread::sleep_for(500ms);  // connected, waiting for the server's first byte
    EXPECT_EQ(running.wait_for(0ms), std::future_status::timeout) << "ended before the cancel";
    cancelled = true;
    EXPECT_EQ(running.wait_for(1s), std::future_status::ready) << "the cancel did not end the wait";
    return running.get();
}

TEST(HttpsCancel, ACancelEndsTheWaitForASilentServer) {
    SilentServer server;
    std::atomic<bool> cancelled{false};
    HttpRequest request{server.url("/Setup.exe"), {{"User-Agent", "Tolvane-CAN-Updater"}}, 20s};
    request.deadline = 30s;
    request.cancelled = &cancelled;
    HttpsOpener opener;
    const std::string message = cancelled_while_waiting<IoError>(cancelled, [&] { opener.open(request); });
    EXPECT_NE(message.find("cancelled"), std::string::npos) << message;
}

TEST(HttpsCancel, ACancelledManifestCheckSaysSo) {
    SilentServer server;
    std::atomic<bool> cancelled{false};
    const std::string message = cancelled_while_waiting<UpdateError>(
        cancelled, [&] { check_for_update("1.0.0", server.url("/latest.json"), nullptr, &cancelled); });
    EXPECT_EQ(message, "已取消检查更新");
}

}  // namespace
}  // namespace tolvane
