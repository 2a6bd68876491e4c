/*
 * Converts the two typed limits to numbers and checks them as a pair; an absent limit stays an
 * empty optional.
 */
#include "app/core/time_range.hpp"

#include <charconv>
#include <cmath>

#include "common/white_space.hpp"

namespace tolvane::app {
namespace {

// Empty text: no limit. Parsed without the locale, so "1.5" reads alike everywhere.
bool parse_seconds(const std::string& text, std::optional<double>& seconds) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return true;
    double value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // The end test refuses "12abc", and isfinite refuses "inf" and "nan", which from_chars
    // accepts.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(value)) return false;
    seconds = value;
    return true;
}

}  // namespace

std::optional<TimeLimits> parse_time_range(const TimeRange& range) {
    TimeLimits limits;
    if (!parse_seconds(range.start, limits.start) || !parse_seconds(range.end, limits.end)) return std::nullopt;
    // Compared only when both are given; equal limits pass.
    if (limits.start && limits.end && *limits.start > *limits.end) return std::nullopt;
    return limits;
}

}  // namespace tolvane::app
