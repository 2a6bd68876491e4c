/*
 * Lets the ASC reader tests drain a log, capture an error text and build an expected frame in one
 * call each.
 */
#pragma once
// Reading whole ASC files in tests.
#include <functional>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "log_readers/asc_reader.hpp"
#include "value_error_message.hpp"

namespace tolvane::test {

// One record is refilled by each next call and copied into the list. An error midway leaves
// through here, and the frames read so far are lost.
inline std::vector<CanFrame> read_all(const std::string& path, ProgressCallback progress = {}) {
    std::vector<CanFrame> frames;
    FrameSourcePtr source = parse_asc(path, std::move(progress));
    CanFrame frame;
    while (source->next(frame)) frames.push_back(frame);
    return frames;
}

// The ValueError message a call raises, or "no ValueError".
inline std::string value_error_of(const std::function<void()>& call) { return value_error_message(call); }

// The defaults describe a received classic frame.
inline CanFrame frame(double timestamp, std::uint32_t can_id, std::vector<std::uint8_t> data, bool is_extended,
                      int channel, bool is_fd = false, bool is_rx = true, bool brs = false, bool esi = false) {
    return CanFrame{timestamp, can_id, std::move(data), is_extended, channel, is_fd, is_rx, brs, esi};
}

}  // namespace tolvane::test
