#pragma once
// One object of a CAN log file as the log file library reads and writes it:
// data, remote and error frames alike.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tolvane {

struct LogMessage {
    double timestamp = 0.0;            // seconds since 1970-01-01 00:00:00 UTC
    std::uint32_t arbitration_id = 0;  // without the extended-frame flag
    bool is_extended = false;
    std::optional<std::int64_t> channel;  // counted from 0 (CAN 1 is 0); absent counts as 0
    bool is_error_frame = false;
    bool is_remote_frame = false;
    bool is_fd = false;
    bool is_rx = true;
    bool bitrate_switch = false;
    bool error_state_indicator = false;
    std::uint8_t dlc = 0;     // as stored; may claim more than `length` bytes
    std::uint8_t length = 0;  // payload bytes held in `bytes`
    std::array<std::uint8_t, 64> bytes{};

    std::span<const std::uint8_t> data() const { return {bytes.data(), length}; }
    // Copies up to 64 bytes and sets the DLC that matches their count.
    void set_data(std::span<const std::uint8_t> payload);

    // Field by field; only the held payload bytes are compared.
    bool operator==(const LogMessage& other) const;
};

// CAN FD DLC -> payload length in bytes; DLCs above 15 have no entry.
inline constexpr std::array<std::uint8_t, 16> kCanFdDlcLengths = {0, 1,  2,  3,  4,  5,  6,  7,
                                                                  8, 12, 16, 20, 24, 32, 48, 64};

// The DLC for a payload of `length` bytes: the length itself up to 8, then the smallest
// CAN FD DLC that holds it (15 for anything above 48).
std::uint8_t dlc_for_length(std::size_t length);
// Payload length a DLC stands for: classic frames cap at 8, CAN FD frames use the FD table.
std::uint8_t length_for_dlc(std::uint8_t dlc, bool is_fd);

// A data frame record built from a frame's fields (channel counted from 0).
LogMessage make_log_message(double timestamp, std::uint32_t arbitration_id, bool is_extended, bool is_fd, bool is_rx,
                            bool bitrate_switch, bool error_state_indicator, std::optional<std::int64_t> channel,
                            std::span<const std::uint8_t> payload);

}  // namespace tolvane
