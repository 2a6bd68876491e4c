/*
 * Converts between payload lengths and DLCs, and fills and compares log messages. make_log_message
 * goes through set_data, so the messages it builds have a length and a DLC that match.
 */
#include "log_readers/log_message.hpp"

#include <algorithm>
#include <cstring>

namespace tolvane {

std::uint8_t dlc_for_length(std::size_t length) {
    // The table rises, so the first entry that fits is the smallest: 8 gives DLC 8, 13 gives DLC
    // 10 for 16 bytes.
    for (std::uint8_t dlc = 0; dlc < 16; ++dlc)
        if (kCanFdDlcLengths[dlc] >= length) return dlc;
    return 15;
}

std::uint8_t length_for_dlc(std::uint8_t dlc, bool is_fd) {
    if (!is_fd) return std::min<std::uint8_t>(dlc, 8);
    return kCanFdDlcLengths[std::min<std::uint8_t>(dlc, 15)];
}

void LogMessage::set_data(std::span<const std::uint8_t> payload) {
    // Limited to 64 before the cast, which would otherwise wrap a size such as 256 to 0.
    length = static_cast<std::uint8_t>(std::min<std::size_t>(payload.size(), bytes.size()));
    // An empty span may hold a null pointer, which memcpy must not be given. Bytes beyond the new
    // length keep their old content.
    if (length) std::memcpy(bytes.data(), payload.data(), length);
    dlc = dlc_for_length(length);
}

bool LogMessage::operator==(const LogMessage& other) const {
    // The lengths are compared before the payloads, so std::equal does not read past the other
    // message's data.
    return timestamp == other.timestamp && arbitration_id == other.arbitration_id && is_extended == other.is_extended &&
           channel == other.channel && is_error_frame == other.is_error_frame &&
           is_remote_frame == other.is_remote_frame && is_fd == other.is_fd && is_rx == other.is_rx &&
           bitrate_switch == other.bitrate_switch && error_state_indicator == other.error_state_indicator &&
           dlc == other.dlc && length == other.length && std::equal(data().begin(), data().end(), other.data().begin());
}

LogMessage make_log_message(double timestamp, std::uint32_t arbitration_id, bool is_extended, bool is_fd, bool is_rx,
                            bool bitrate_switch, bool error_state_indicator, std::optional<std::int64_t> channel,
                            std::span<const std::uint8_t> payload) {
    LogMessage message;
    message.timestamp = timestamp;
    message.arbitration_id = arbitration_id;
    message.is_extended = is_extended;
    message.is_fd = is_fd;
    message.is_rx = is_rx;
    message.bitrate_switch = bitrate_switch;
    message.error_state_indicator = error_state_indicator;
    message.channel = channel;
    message.set_data(payload);
    return message;
}

}  // namespace tolvane
