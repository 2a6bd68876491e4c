#pragma once
// One record of an MDF 4 CAN group read into a frame: every field but the payload, which
// the caller takes from where the group keeps it. Inline: it runs once per frame.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "log_readers/log_message.hpp"
#include "log_readers/mf4_file.hpp"
#include "log_readers/mf4_layout.hpp"

namespace tolvane {

inline bool is_mf4_can_group(Mf4GroupKind kind) {
    return kind == Mf4GroupKind::can_data || kind == Mf4GroupKind::can_remote || kind == Mf4GroupKind::can_error;
}

namespace detail {

// A converted value as a count: 0 for what is no number or below 0, at most `limit`.
inline double bounded_count(double value, double limit) {
    if (!(value > 0.0)) return 0.0;
    return value > limit ? limit : value;
}

}  // namespace detail

struct Mf4FrameFields {
    double time = 0.0;              // since the recording start
    std::size_t payload_limit = 0;  // payload bytes the frame may take at most
    std::uint8_t dlc = 0;           // as stored (set on the message only when the group has one)
};

// Fills `m` but its payload and DLC from `record`, the `index`th of `group`; `offset()` names
// the place in the file a failure is reported at (asked only then).
template <typename Offset>
[[gnu::always_inline]] inline Mf4FrameFields read_mf4_frame_fields(const Mf4File& file, const Mf4Group& group,
                                                                   const std::uint8_t* record, std::uint64_t index,
                                                                   double start_timestamp, const Offset& offset,
                                                                   LogMessage& m) {
    using detail::bounded_count;
    Mf4FrameFields fields;
    fields.time = group.time.value(record, index);
    // A time that is no number would order nothing and pass every filter.
    if (!std::isfinite(fields.time)) file.fail("时间戳无效", {"mf4_time_invalid"}, offset());
    m.timestamp = start_timestamp + fields.time;
    const auto id =
        group.id.present() ? static_cast<std::uint64_t>(bounded_count(group.id.value(record, index), 4294967295.0)) : 0;
    m.is_extended =
        group.extended || (id >> 31 & 1) != 0 || (group.ide.present() && group.ide.value(record, index) != 0);
    m.arbitration_id = static_cast<std::uint32_t>(id & 0x1FFFFFFF);
    const double bus = group.bus_channel.present() ? group.bus_channel.value(record, index) : group.bus;
    m.channel = bus >= 1 && bus <= 1e6 ? static_cast<int>(bus) - 1 : 0;
    m.is_rx = !(group.dir.present() ? group.dir.value(record, index) != 0 : group.tx);
    m.is_fd = group.edl.present() ? group.edl.value(record, index) != 0 : group.fd;
    m.bitrate_switch = group.brs.present() && group.brs.value(record, index) != 0;
    m.error_state_indicator = group.esi.present() && group.esi.value(record, index) != 0;
    m.is_remote_frame = group.kind == Mf4GroupKind::can_remote;
    m.is_error_frame = group.kind == Mf4GroupKind::can_error;
    fields.dlc =
        static_cast<std::uint8_t>(group.dlc.present() ? std::clamp(group.dlc.raw(record, index), 0.0, 15.0) : 0.0);
    double length = length_for_dlc(fields.dlc, m.is_fd);
    if (group.data_length.present()) {
        length = group.data_length.value(record, index);
    } else if (group.dlc.conversion.present()) {
        length = group.dlc.value(record, index);
    }
    fields.payload_limit =
        group.dlc.present() || group.data_length.present() ? static_cast<std::size_t>(bounded_count(length, 64.0)) : 64;
    return fields;
}

}  // namespace tolvane
