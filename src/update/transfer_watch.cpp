/*
 * Judges a transfer from clock readings and byte counts: a check either raises for a broken limit
 * or says how long to wait. arrived() renews the idle clock and fills the current rate period,
 * which the checks read and restart.
 */
#include "update/transfer_watch.hpp"

#include <algorithm>

#include "common/errors.hpp"

namespace tolvane {
namespace {

using std::chrono::milliseconds;

// How often a cancellable transfer looks at its cancel flag while it waits.
constexpr milliseconds kCancelPollInterval{100};

// Rounds down so that a wait does not overshoot its limit; a moment already past gives a negative
// value.
milliseconds until(TransferWatch::Clock::time_point from, TransferWatch::Clock::time_point to) {
    return std::chrono::floor<milliseconds>(to - from);
}

}  // namespace

TransferWatch::TransferWatch(const HttpRequest& request, milliseconds idle_timeout)
    : url_(request.url),
      idle_timeout_(idle_timeout),
      minimum_rate_(request.minimum_rate),
      cancelled_(request.cancelled),
      last_arrival_(Clock::now()),
      period_start_(last_arrival_) {
    if (request.deadline) deadline_ = last_arrival_ + *request.deadline;
}

void TransferWatch::arrived(std::uint64_t body_bytes) {
    last_arrival_ = Clock::now();
    period_bytes_ += body_bytes;
}

milliseconds TransferWatch::check() const { return check_at(Clock::now()); }

milliseconds TransferWatch::check_at(Clock::time_point now) const {
    // The order decides which failure is named when several apply: a cancel comes before a passed
    // deadline.
    if (cancelled_ && cancelled_->load()) fail("cancelled");
    if (deadline_ && now >= *deadline_) fail("deadline passed");
    // The rate is judged only once a period is over. With 1000 bytes per 10 s, 999 bytes fail at
    // 10 s, while 1000 start a new period from zero.
    if (minimum_rate_ && now - period_start_ >= minimum_rate_->period) {
        if (period_bytes_ < minimum_rate_->bytes) fail("too slow");
        period_start_ = now;
        period_bytes_ = 0;
    }
    const auto idle = now - last_arrival_;
    if (idle >= idle_timeout_) fail("timed out");

    milliseconds wait = until(now, last_arrival_ + idle_timeout_);
    if (deadline_) wait = std::min(wait, until(now, *deadline_));
    if (minimum_rate_) wait = std::min(wait, until(now, period_start_ + minimum_rate_->period));
    if (cancelled_) wait = std::min(wait, kCancelPollInterval);
    // Less than 1 ms left rounds down to 0, which would keep the caller spinning.
    return std::max(wait, milliseconds(1));
}

milliseconds TransferWatch::longest_wait() const {
    milliseconds wait = idle_timeout_;
    if (deadline_) wait = std::min(wait, until(Clock::now(), *deadline_));
    return std::max(wait, milliseconds(1));
}

void TransferWatch::fail(const std::string& what) const { throw IoError(what + ": " + url_); }

}  // namespace tolvane
