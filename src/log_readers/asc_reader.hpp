#pragma once
// Vector ASC text logs: classic CAN and CAN FD data lines, and the recording start time.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dates.hpp"
#include "common/progress.hpp"
#include "common/text_lines.hpp"
#include "log_readers/can_frame.hpp"
#include "log_readers/log_message.hpp"

namespace tolvane {

// A classic data line, matched without regard to letter case. A trailing statistics note
// ("Length = 0 BitCount = 0 ID = 100") after the data bytes is accepted and ignored.
inline constexpr std::string_view kAscFramePattern =
    R"(^\s*(?P<timestamp>\d+(?:\.\d+)?)\s+(?P<channel>\d+)\s+(?P<can_id>(?:0x)?[0-9A-Fa-f]+x?)\s+)"
    R"((?P<direction>Rx|Tx)\s+d\s+(?P<dlc>\d+)\s*(?P<data>(?:[0-9A-Fa-f]{2}\s*)*))"
    R"((?:Length\s*=\s*\d+\s+BitCount\s*=\s*\d+\s+ID\s*=\s*\d+x?\s*)?$)";

// Marks a CAN FD line, matched without regard to letter case; its tokens are read separately.
inline constexpr std::string_view kCanFdFramePattern = R"(^\s*(?P<timestamp>\d+(?:\.\d+)?)\s+CANFD\s+)";

// The groups of a classic data line, as kAscFramePattern would capture them.
struct ClassicAscLine {
    std::string_view timestamp, channel, can_id, direction, dlc, data;
};

// Matches a line (no line break inside) exactly as kAscFramePattern does, without the regex engine.
bool match_classic_asc_line(std::string_view line, ClassicAscLine& groups);

// A classic data line as a frame into a reused record; false when the line is no classic data line
// (the record's payload is then unspecified).
// Raises ValueError when the DLC differs from the number of data bytes.
bool parse_classic_asc_line(std::string_view line, const std::string& path, std::uint64_t line_number, CanFrame& frame);
// The same, also giving the line's groups (a reused record spares the hot loop its initialisation).
bool parse_classic_asc_line(std::string_view line, const std::string& path, std::uint64_t line_number, CanFrame& frame,
                            ClassicAscLine& groups);

// (identifier reduced to 29 bits, extended). "123" -> (291, false), "18FEF100x" -> (0x18FEF100, true).
// An identifier that is only "0x" reads as 0, extended. Raises ValueError for other non-hexadecimal text.
std::pair<std::uint32_t, bool> parse_can_id(std::string_view raw_can_id);

// The first `expected_length` tokens as payload bytes; messages name "{path}:{line_number}".
std::vector<std::uint8_t> parse_hex_data(std::span<const std::string_view> tokens, std::size_t expected_length,
                                         const std::string& path, std::uint64_t line_number);
void parse_hex_data(std::span<const std::string_view> tokens, std::size_t expected_length, const std::string& path,
                    std::uint64_t line_number, std::vector<std::uint8_t>& out);

// Whether a line starts exactly as kCanFdFramePattern requires, without the regex engine.
bool match_can_fd_asc_prefix(std::string_view line);

// A CAN FD line as a frame; none for error-frame and remote-frame lines.
std::optional<CanFrame> parse_can_fd_asc_line(std::string_view line, const std::string& path,
                                              std::uint64_t line_number);
// The same into a reused frame; false when the line gives no frame.
bool parse_can_fd_asc_line(std::string_view line, const std::string& path, std::uint64_t line_number, CanFrame& frame);

// The common CAN FD data line in one pass: direction first, a hexadecimal identifier, an optional
// message name, flags "0" or "1", a one-digit DLC, its data length and as many two-digit bytes.
// False for every other line, which parse_can_fd_asc_line then decides; when true, the frame is
// the one parse_can_fd_asc_line gives.
bool read_plain_can_fd_asc_line(std::string_view line, CanFrame& frame);

// The frame of one line of a log: a classic or a CAN FD data line. False for every line that
// gives no frame (header, comments, events, error frames); raises ValueError for a bad data line.
inline bool parse_asc_line(std::string_view line, const std::string& path, std::uint64_t line_number, CanFrame& frame,
                           ClassicAscLine& groups) {
    if (parse_classic_asc_line(line, path, line_number, frame, groups)) return true;
    if (read_plain_can_fd_asc_line(line, frame)) return true;
    return match_can_fd_asc_prefix(line) && parse_can_fd_asc_line(line, path, line_number, frame);
}

// Streams the data frames of an ASC log. The file stays open while it is read.
class AscFrameSource final : public FrameSource {
public:
    AscFrameSource(std::string path, ProgressCallback progress_callback);
    bool next(CanFrame& frame) override;

private:
    void report_progress();

    std::string path_;
    ProgressCallback progress_;
    std::uint64_t size_;
    TextLineReader lines_;
    int last_percent_ = -1;
    bool finished_ = false;
    ClassicAscLine classic_;
};

FrameSourcePtr parse_asc(const std::string& path, ProgressCallback progress_callback = {});

// The start time from the header: the first readable "Begin Triggerblock" date, else the last
// readable "date" line, else none.
std::optional<DateTime> parse_asc_start_time(const std::string& path);

// A header date in one of the ASC header formats ("Wed Aug 23 10:23:45.123 am 2023"), or none.
std::optional<DateTime> parse_asc_date(std::string_view text);

}  // namespace tolvane
