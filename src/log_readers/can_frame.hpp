#pragma once
// One CAN data frame as the log readers deliver it.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tolvane {

struct CanFrame {
    double timestamp = 0.0;  // seconds (ASC: as written; BLF: since the first data frame; MF4: since its start)
    std::uint32_t can_id = 0;
    std::vector<std::uint8_t> data;
    bool is_extended = false;
    std::optional<std::int64_t> channel;  // counted from 0 (CAN 1 is 0), as large as the log writes it
    bool is_fd = false;
    bool is_rx = true;
    bool bitrate_switch = false;
    bool error_state_indicator = false;

    bool operator==(const CanFrame&) const = default;
};

// What a reading passed over that a reader of the result should hear of.
struct ReadNotes {
    bool cut_last_record = false;      // an incomplete last record of a log still being written
    std::uint64_t skipped_groups = 0;  // groups of other buses or of plain signals

    ReadNotes& operator+=(const ReadNotes& other) {
        cut_last_record = cut_last_record || other.cut_last_record;
        skipped_groups += other.skipped_groups;
        return *this;
    }
};

// A log read as a stream: each call fills `frame` (reusing its storage) with the next
// frame in file order. Returns false at the end; failures are raised.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual bool next(CanFrame& frame) = 0;
    // What was passed over so far; complete once next() returned false.
    virtual ReadNotes notes() const { return {}; }
};

using FrameSourcePtr = std::unique_ptr<FrameSource>;

}  // namespace tolvane
