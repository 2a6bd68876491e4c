#include "log_readers/asc_reader.hpp"

#include <charconv>
#include <limits>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "definitions/number_text.hpp"

namespace tolvane {
namespace {

const Regex& can_fd_frame_regex() {
    static const Regex pattern(CAN_FD_FRAME_PATTERN, Regex::caseless);
    return pattern;
}

constexpr std::uint64_t kProgressLineInterval = 500;

std::string_view without_leading_zeros(std::string_view digits) {
    while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
    return digits;
}

bool dlc_matches(std::string_view dlc_digits, std::size_t byte_count) {
    if (dlc_digits.size() > 18) return false;
    std::uint64_t value = 0;
    for (char c : dlc_digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value == byte_count;
}

double timestamp_value(std::string_view text) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc()) return value;
    return read_float(text).value_or(0.0);  // beyond the double range: infinity or zero
}

int channel_value(std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max() - 1;
    }
    return value > 0 ? static_cast<int>(value - 1) : 0;
}

// The payload pairs of a classic line into `data`; the blanks between them are skipped.
void read_pairs(std::string_view text, std::vector<std::uint8_t>& data) {
    const auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    data.clear();
    for (std::size_t i = 0; i < text.size();) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        data.push_back(static_cast<std::uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
        i += 2;
    }
}

}  // namespace

AscFrameSource::AscFrameSource(std::string path, ProgressCallback progress_callback)
    : path_(std::move(path)),
      progress_(std::move(progress_callback)),
      size_(std::max<std::uint64_t>(file_size(path_), 1)),
      lines_(path_),
      fd_match_(can_fd_frame_regex()) {}

void AscFrameSource::report_progress() {
    const std::uint64_t whole = lines_.processed_bytes() * 100 / size_;
    const int percent = static_cast<int>(std::min<std::uint64_t>(whole, 99));
    if (percent > last_percent_) {
        last_percent_ = percent;
        progress_(percent / 100.0);
    }
}

bool AscFrameSource::next(CanFrame& frame) {
    if (finished_) return false;
    try {
        std::string_view line;
        ClassicAscLine classic;
        while (lines_.next(line)) {
            if (progress_ && lines_.line_number() % kProgressLineInterval == 0) report_progress();
            if (match_classic_asc_line(line, classic)) {
                read_pairs(classic.data, frame.data);
                const std::string_view dlc = without_leading_zeros(classic.dlc);
                if (!dlc_matches(dlc, frame.data.size())) {
                    throw ValueError(path_ + ":" + std::to_string(lines_.line_number()) + " 的 DLC 为 " +
                                     std::string(dlc) + "，但数据字节数为 " + std::to_string(frame.data.size()));
                }
                const auto [id, extended] = parse_can_id(classic.can_id);
                frame.timestamp = timestamp_value(classic.timestamp);
                frame.can_id = id;
                frame.is_extended = extended;
                frame.channel = channel_value(classic.channel);
                frame.is_fd = false;
                frame.is_rx = (classic.direction[0] | 0x20) == 'r';
                frame.bitrate_switch = false;
                frame.error_state_indicator = false;
                return true;
            }
            if (can_fd_frame_regex().search(line, fd_match_) &&
                parse_can_fd_asc_line(line, path_, lines_.line_number(), frame, tokens_))
                return true;
        }
        finished_ = true;
        if (progress_) progress_(1.0);
        return false;
    } catch (...) {
        finished_ = true;
        throw;
    }
}

FrameSourcePtr parse_asc(const std::string& path, ProgressCallback progress_callback) {
    return std::make_unique<AscFrameSource>(path, std::move(progress_callback));
}

}  // namespace tolvane
