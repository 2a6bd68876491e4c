#pragma once
// The platform's HTTPS client: certificate verification against the system's trust
// store, HTTPS only (redirects included), time-outs on connecting and on each read,
// and the request's deadline, minimum rate and cancel.
#include <chrono>
#include <optional>
#include <string>

#include "update/transport.hpp"

namespace tolvane {

// Settings for tests against a server of their own; the program uses the defaults.
struct HttpsOptions {
    std::string trusted_ca_file;                       // PEM file trusted instead of the system's store (Linux only)
    std::optional<std::chrono::milliseconds> timeout;  // replaces the request's time-out
    // Replace the request's deadline and minimum rate where the request has them.
    std::optional<std::chrono::milliseconds> deadline = std::nullopt;
    std::optional<MinimumRate> minimum_rate = std::nullopt;
};

class HttpsOpener : public Opener {
public:
    explicit HttpsOpener(HttpsOptions options = {}) : options_(std::move(options)) {}
    std::unique_ptr<HttpResponse> open(const HttpRequest& request) override;

private:
    HttpsOptions options_;
};

// `request` with the deadline and minimum rate of `options` in place of its own.
HttpRequest with_test_limits(HttpRequest request, const HttpsOptions& options);

// The shared default client (it keeps no state between requests).
Opener& default_https_opener();

}  // namespace tolvane
