#pragma once
// A small HTTP server on 127.0.0.1 for the update client's tests: HTTPS with a test
// certificate, or plain HTTP. Each path answers with a handler that writes the raw
// response, so a test can send broken, slow or redirecting answers; every connection
// and request is recorded.
#include <openssl/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_pki.hpp"

namespace tolvane::test {

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> header(const std::string& name) const;  // any letter case
};

class TestServer;

// One request being answered.
class Exchange {
public:
    const ReceivedRequest& request() const { return request_; }
    // Sends raw bytes; false once the client has gone.
    bool send(std::string_view data);
    // Waits `duration`; false when the client hung up or the server stopped meanwhile.
    bool pause(std::chrono::milliseconds duration);

private:
    friend class TestServer;
    Exchange(TestServer& server, SSL* tls, int socket, ReceivedRequest request)
        : server_(server), tls_(tls), socket_(socket), request_(std::move(request)) {}
    TestServer& server_;
    SSL* tls_;
    int socket_;
    ReceivedRequest request_;
};

using Handler = std::function<void(Exchange&)>;

// A complete response with a Content-Length, e.g. respond(200, "{}").
std::string http_response(int status, std::string_view body, const std::vector<std::string>& extra_headers = {});
// A handler that sends http_response(status, body, extra_headers).
Handler reply(int status, const std::string& body, const std::vector<std::string>& extra_headers = {});
// A handler that answers 302 with `location`.
Handler redirect_to(const std::string& location);

class TestServer {
public:
    // HTTPS with `identity`, or plain HTTP without one.
    explicit TestServer(std::optional<ServerIdentity> identity);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Answers requests for `path` (the request target without its query) with `handler`;
    // other paths get 404.
    void on(const std::string& path, Handler handler);
    // "https://127.0.0.1:<port><path>" (or http).
    std::string url(const std::string& path) const;

    int connections() const { return connections_; }
    std::vector<ReceivedRequest> requests() const;
    // How many requests asked for `path`.
    int hits(const std::string& path) const;

private:
    friend class Exchange;
    void serve();
    void answer(int socket);

    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
};

}  // namespace tolvane::test
