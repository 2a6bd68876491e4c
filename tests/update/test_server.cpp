/*
 * Runs a loopback server on its own thread and answers one connection at a time, one request per
 * connection. serve() accepts, and answer() does the optional TLS handshake, reads the request
 * head, records it and runs the handler registered for its path. The handler writes raw bytes
 * through an Exchange. Tests call on(), requests() and hits() from their own thread, so the
 * handlers and the request log are shared under mutex_, while stopping_ and the connection count
 * are atomic.
 */
#include "test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <stdexcept>

namespace tolvane::test {
namespace {

// Compares as unsigned char because tolower is undefined for negative values.
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Splits "GET /path HTTP/1.1\r\nName: value\r\n..." into its parts.
ReceivedRequest parse_head(const std::string& head) {
    ReceivedRequest request;
    std::size_t start = 0;
    bool first = true;
    while (start < head.size()) {
        auto end = head.find("\r\n", start);
        // The last header has no line end, since answer() cuts the head at the blank line. `start`
        // then passes the end and the loop stops.
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(start, end - start);
        start = end + 2;
        if (first) {
            const auto space = line.find(' ');
            request.method = line.substr(0, space);
            // The target lies between the first and last space: in "GET /path HTTP/1.1" these are
            // at 3 and 9, so 5 characters from position 4 give "/path".
            request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
            first = false;
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            const auto value = line.find_first_not_of(' ', colon + 1);
            request.headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
        }
    }
    return request;
}

}  // namespace

// The first header of that name wins when it was sent more than once.
std::optional<std::string> ReceivedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (same_name(key, name)) return value;
    return std::nullopt;
}

bool Exchange::send(std::string_view data) {
    while (!data.empty()) {
        // A plain send may take just part of the data, hence the loop. MSG_NOSIGNAL covers this
        // branch alone; SSL_write has no such flag and relies on SIGPIPE being ignored in the
        // constructor.
        const int written = tls_ ? SSL_write(tls_, data.data(), static_cast<int>(data.size()))
                                 : static_cast<int>(::send(socket_, data.data(), data.size(), MSG_NOSIGNAL));
        if (written <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool Exchange::pause(std::chrono::milliseconds duration) {
    // The client sends nothing after its request, so anything readable means it hung up.
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (!server_.stopping_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd peer{socket_, POLLIN | POLLRDHUP, 0};
        // Waits at most 20 ms at a time, so that a server being destroyed is noticed soon even in
        // a long pause.
        if (::poll(&peer, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 20))) > 0) return false;
    }
    return false;
}

std::string http_response(int status, std::string_view body, const std::vector<std::string>& extra_headers) {
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    // The length counts bytes, not characters: "{}" gives 2. "Connection: close" is true of this
    // server, which closes the socket after each answer.
    response += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n";
    for (const auto& header : extra_headers) response += header + "\r\n";
    response += "\r\n";
    response += body;
    return response;
}

Handler reply(int status, const std::string& body, const std::vector<std::string>& extra_headers) {
    // Copies its arguments, because the handler is kept and run long after reply() has returned.
    return [=](Exchange& exchange) { exchange.send(http_response(status, body, extra_headers)); };
}

Handler redirect_to(const std::string& location) { return reply(302, "", {"Location: " + location}); }

TestServer::TestServer(std::optional<ServerIdentity> identity) {
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test program
    if (identity) {
        context_ = SSL_CTX_new(TLS_server_method());
        if (!context_ || SSL_CTX_use_certificate(context_, identity->certificate.get()) != 1 ||
            SSL_CTX_use_PrivateKey(context_, identity->key.get()) != 1)
            throw std::runtime_error("test server: TLS set-up failed");
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one and getsockname reads it back; servers can
    // then run side by side.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    // Started last, since serve() uses the listener and the TLS context at once.
    thread_ = std::thread([this] { serve(); });
}

TestServer::~TestServer() {
    // The order matters: raise the flag, wait for the thread, and just then release the listener
    // and context it was using. An idle serve() sees the flag within about 50 ms.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
    if (context_) SSL_CTX_free(context_);
}

void TestServer::on(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    // Registering a path again replaces its handler, so a test can change the answer between
    // requests.
    handlers_[path] = std::move(handler);
}

std::string TestServer::url(const std::string& path) const {
    return std::string(context_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ReceivedRequest> TestServer::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can read it while the server goes on recording.
    return requests_;
}

int TestServer::hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::ranges::count_if(requests_, [&](const ReceivedRequest& request) {
        // Without a query, find gives npos and substr keeps the whole target; "/a?x=1" counts as
        // "/a".
        return request.target.substr(0, request.target.find('?')) == path;
    }));
}

void TestServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The short timeout brings the loop back to stopping_ even when nobody connects.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0) continue;
        // Counted before the handshake, so a client that rejects the certificate adds a connection
        // but no request.
        ++connections_;
        // Also bounds the reads inside the TLS handshake, because it is set before answer() runs.
        timeval limit{5, 0};  // a silent client cannot hold the server
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        answer(socket);
        ::close(socket);
    }
}

void TestServer::answer(int socket) {
    SSL* tls = nullptr;
    if (context_) {
        tls = SSL_new(context_);
        SSL_set_fd(tls, socket);
        if (SSL_accept(tls) != 1) {
            SSL_free(tls);
            return;
        }
    }
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the head. The size limit is tested before each read, so
    // the head can pass 65536 by less than one buffer.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const int got =
            tls ? SSL_read(tls, buffer, sizeof buffer) : static_cast<int>(::recv(socket, buffer, sizeof buffer, 0));
        // Zero means the client closed; a negative result is an error or the receive timeout.
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    // An incomplete head is neither recorded nor answered. Bytes after the blank line are dropped,
    // so handlers never see a request body.
    if (const auto end = head.find("\r\n\r\n"); end != std::string::npos) {
        ReceivedRequest request = parse_head(head.substr(0, end));
        Handler handler = reply(404, "not found");
        {
            // The handler is copied under the lock but run after its release, so a slow one does
            // not block requests() or hits(). The request is logged before any answer goes out, so
            // a test that has its response already finds it there.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            const auto found = handlers_.find(request.target.substr(0, request.target.find('?')));
            if (found != handlers_.end()) handler = found->second;
        }
        Exchange exchange(*this, tls, socket, std::move(request));
        handler(exchange);
    }
    if (tls) {
        // Tells the client that the TLS stream ends here. SSL_free leaves the socket open, and
        // serve() closes it.
        SSL_shutdown(tls);
        SSL_free(tls);
    }
}

}  // namespace tolvane::test
