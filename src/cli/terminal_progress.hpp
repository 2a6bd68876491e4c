#pragma once
// One updating line on standard error for a long run, as terminal tools show it: percent,
// bytes read, rate and time left, cleared at the end. Files and pipes get none of it, so
// scripts see exactly the program's own output.
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "common/progress.hpp"

namespace tolvane::cli {

// The line for `fraction` of `total_bytes` (when known) read in `seconds`:
// " 42%  1.2 GB / 2.9 GB  95.3 MB/s  剩余 0:18".
std::string progress_text(double fraction, std::optional<std::uint64_t> total_bytes, double seconds);

class TerminalProgress {
public:
    // Draws on `err` only when `shown`; `input_path` is the file whose reading it follows.
    TerminalProgress(std::ostream& err, bool shown, const std::string& input_path);
    ~TerminalProgress() { clear(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // For the readers; none when nothing is shown.
    ProgressCallback callback();
    // Redraws the line, at most every tenth of a second.
    void update(double fraction);
    // Takes the line away, so that what follows starts on a clean line.
    void clear();

    // True for the program's own standard error when that is a terminal.
    static bool shown_on(const std::ostream& err);

private:
    using Clock = std::chrono::steady_clock;

    std::ostream& err_;
    bool shown_;
    std::optional<std::uint64_t> total_bytes_;
    Clock::time_point start_ = Clock::now();
    std::optional<Clock::time_point> drawn_at_;
    std::size_t drawn_size_ = 0;  // bytes of the line on screen, to cover when cleared
};

}  // namespace tolvane::cli
