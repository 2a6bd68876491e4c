#pragma once
// The HTTPS transport the update client talks through. The default is the platform's
// client (platform/https_opener.hpp); a caller may pass a substitute.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

// The slowest a transfer may be: at least `bytes` of the body in every `period`.
struct MinimumRate {
    std::uint64_t bytes;
    std::chrono::milliseconds period;
};

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // sent as given, nothing added
    std::chrono::milliseconds timeout;                         // bounds each connection attempt and each read
    // Bounds the whole exchange, from opening to the last read: a server that sends a
    // byte now and then cannot keep it alive. None: no such bound.
    std::optional<std::chrono::milliseconds> deadline = std::nullopt;
    std::optional<MinimumRate> minimum_rate = std::nullopt;
    // Set by another thread to stop the exchange; the transport notices it within a
    // fraction of a second, also while it waits for data.
    const std::atomic<bool>* cancelled = nullptr;
};

// A response whose status was a success; its body is read piece by piece.
class HttpResponse {
public:
    virtual ~HttpResponse() = default;
    // The value of the header named `name` (any letter case), or none.
    virtual std::optional<std::string> header(std::string_view name) const = 0;
    // Up to `max_bytes` of the body, fewer only at its end; empty once it is over.
    // Network failures, time-outs, a broken deadline or rate and a cancel raise IoError.
    virtual std::string read(std::size_t max_bytes) = 0;
};

class Opener {
public:
    virtual ~Opener() = default;
    // Sends `request` (GET) and waits for the response's head. A connection failure,
    // a time-out or an HTTP status other than 2xx raises IoError.
    virtual std::unique_ptr<HttpResponse> open(const HttpRequest& request) = 0;
};

}  // namespace tolvane
