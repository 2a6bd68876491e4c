/*
 * Draws a single progress line over itself with carriage returns and blanks it at the end. The
 * readers call update through the callback; it limits the redraw rate and has progress_text build
 * the line. The time and size of the last drawing are kept between calls, so that a shorter text
 * covers a longer one and clear knows how much to blank.
 */
#include "cli/terminal_progress.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/terminal.hpp"

namespace tolvane::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string bytes_text(double bytes) {
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    int unit = 0;
    // Units step by 1000, not 1024: 1500000 bytes are divided twice and give "1.5 MB". The bound
    // of 4 keeps the index on the last unit, TB, however large the value.
    while (bytes >= 1000.0 && unit < 4) {
        bytes /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

std::string duration_text(double seconds) {
    // A negative value stands for an unknown time. The limit of 100 hours also keeps std::lround
    // within the range of long; 3661.4 gives "1:01:01".
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 360'000) return "--:--";
    const auto whole = static_cast<long>(std::lround(seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string progress_text(double fraction, std::optional<std::uint64_t> total_bytes, double seconds) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    char percent[8];
    // The cast cuts off rather than rounds, so 0.999 shows 99% and 100% appears only at the end.
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100.0));
    std::string text = percent;
    if (total_bytes) {
        const double done = fraction * static_cast<double>(*total_bytes);
        const double rate = seconds > 0 ? done / seconds : 0.0;
        text += "  " + bytes_text(done) + " / " + bytes_text(static_cast<double>(*total_bytes));
        text += "  " + bytes_text(rate) + "/s";
    }
    // Assumes the rest goes at the average pace so far: a quarter done after 10 s leaves 10 * 0.75
    // / 0.25 = 30 s. At fraction 0 there is no pace yet, and -1 gives "--:--".
    const double left = fraction > 0 ? seconds * (1.0 - fraction) / fraction : -1.0;
    text += "  剩余 " + duration_text(left);
    return text;
}

TerminalProgress::TerminalProgress(std::ostream& err, bool shown, const std::string& input_path)
    : err_(err), shown_(shown) {
    if (!shown_) return;
    try {
        total_bytes_ = file_size(input_path);
    } catch (const Error&) {  // the reader names what is wrong with the input
    }
}

bool TerminalProgress::shown_on(const std::ostream& err) {
    // Compares addresses, so another stream passed in for an in-process run gets no progress line
    // even when standard error is a terminal.
    return &err == &std::cerr && platform::standard_error_is_terminal();
}

ProgressCallback TerminalProgress::callback() {
    if (!shown_) return {};
    // Holds a bare pointer to this object, so the callback must not be called after the object is
    // gone.
    return [this](double fraction) { update(fraction); };
}

void TerminalProgress::update(double fraction) {
    if (!shown_) return;
    const Clock::time_point now = Clock::now();
    if (drawn_at_ && now - *drawn_at_ < kRedrawInterval) return;
    drawn_at_ = now;
    const std::string text = progress_text(fraction, total_bytes_, std::chrono::duration<double>(now - start_).count());
    err_ << '\r' << text;
    // Sizes are in UTF-8 bytes, which for this text are at least the columns it takes, so the
    // spaces cover all that was left of the longer line.
    if (drawn_size_ > text.size()) err_ << std::string(drawn_size_ - text.size(), ' ');
    err_.flush();
    drawn_size_ = std::max(drawn_size_, text.size());
}

void TerminalProgress::clear() {
    // Makes a second call harmless, as when the destructor follows an explicit clear.
    if (drawn_size_ == 0) return;
    err_ << '\r' << std::string(drawn_size_, ' ') << '\r';
    err_.flush();
    drawn_size_ = 0;
    drawn_at_.reset();
}

}  // namespace tolvane::cli
