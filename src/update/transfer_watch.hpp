#pragma once
// The rules a transport enforces while it waits for data, apart from how it waits: the
// time-out since the last byte, the deadline of the whole exchange, the minimum rate and
// the cancel. Each transport reports what arrives and asks how long it may wait next.
#include <chrono>
#include <cstdint>
#include <string>

#include "update/transport.hpp"

namespace tolvane {

class TransferWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the clocks now. `idle_timeout` replaces the request's time-out when set.
    explicit TransferWatch(const HttpRequest& request, std::chrono::milliseconds idle_timeout);

    // Something arrived: `body_bytes` of the body (0 for a header line).
    void arrived(std::uint64_t body_bytes);
    // Raises IoError naming the broken rule ("timed out", "deadline passed", "too slow",
    // "cancelled"); otherwise returns how long the caller may wait before asking again.
    std::chrono::milliseconds check() const;
    // The same check at a given moment, for the tests of the rules.
    std::chrono::milliseconds check_at(Clock::time_point now) const;
    // How long one blocking wait may last at most before the time-out or the deadline
    // fails the transfer anyway, for transports that cannot look at the clock meanwhile.
    std::chrono::milliseconds longest_wait() const;

private:
    [[noreturn]] void fail(const std::string& what) const;

    std::string url_;
    std::chrono::milliseconds idle_timeout_;
    std::optional<Clock::time_point> deadline_;
    std::optional<MinimumRate> minimum_rate_;
    const std::atomic<bool>* cancelled_;
    Clock::time_point last_arrival_;
    mutable Clock::time_point period_start_;  // the rate is judged per period
    mutable std::uint64_t period_bytes_ = 0;
};

}  // namespace tolvane
