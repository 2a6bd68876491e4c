#pragma once
// What an MDF 4 bus log holds, read from its header and its data, channel group and channel
// blocks: the recording start and, per data group, the CAN groups with the record place of
// each frame field. Groups of other buses and of plain signals are counted and passed over.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/dates.hpp"
#include "log_readers/mf4_file.hpp"

namespace tolvane {

// A channel's conversion of its raw value to the physical one; kinds that give texts leave
// the value as it is.
struct Mf4Conversion {
    enum class Kind { identity, linear, rational, table_interpolated, table };
    Kind kind = Kind::identity;
    std::vector<double> values;
    double apply(double raw) const;
    bool present() const { return kind != Kind::identity; }
};

// Where one field of a frame sits in its group's records, or that it is virtual or absent.
struct Mf4Field {
    enum class Kind { absent, fixed, virtual_index };
    Kind kind = Kind::absent;
    std::uint32_t byte_offset = 0;
    std::uint8_t bit_offset = 0;
    std::uint32_t bit_count = 0;
    std::uint8_t data_type = 0;
    Mf4Conversion conversion;

    // An unsigned little-endian integer without conversion whose eight bytes from its
    // first all lie in the record: read by one load, a shift and a mask.
    bool plain = false;
    std::uint64_t mask = 0;
    bool plain_double = false;  // a little-endian double at a byte boundary, without conversion
    bool constant = false;      // virtual, with a conversion that ignores the record index
    double constant_value = 0.0;

    bool present() const { return kind != Kind::absent; }
    // The raw value (integers up to 64 bits; floating-point values as their number).
    double raw(const std::uint8_t* record, std::uint64_t index) const {
        return plain ? static_cast<double>(plain_value(record)) : general_raw(record, index);
    }
    double general_raw(const std::uint8_t* record, std::uint64_t index) const;
    std::uint64_t raw_integer(const std::uint8_t* record) const;
    double value(const std::uint8_t* record, std::uint64_t index) const {
        if (plain) return static_cast<double>(plain_value(record));
        if (constant) return constant_value;
        if (plain_double) {
            double number;
            std::memcpy(&number, record + byte_offset, 8);
            return number;
        }
        return conversion.apply(general_raw(record, index));
    }
    std::uint64_t plain_value(const std::uint8_t* record) const {
        std::uint64_t word;
        std::memcpy(&word, record + byte_offset, 8);
        return word >> bit_offset & mask;
    }
    // Sets `plain` for a record of `record_size` bytes.
    void prepare(std::uint32_t record_size);
};

enum class Mf4GroupKind { can_data, can_remote, can_error, signal_data, skipped };

// Where a frame's payload is: in the record, in a signal data stream, or in a
// variable-length group of the same data group.
enum class Mf4Payload { none, in_record, signal_data, vlsd_group };

struct Mf4Group {
    std::uint64_t block_offset = 0;
    std::uint64_t record_id = 0;
    std::uint32_t record_size = 0;  // data and invalidation bytes, the record id not included
    Mf4GroupKind kind = Mf4GroupKind::skipped;
    std::string name;
    // What the name of a group per bus and kind says ("CAN2_Tx_IDE").
    int bus = 0;
    bool tx = false;
    bool extended = false;
    bool fd = false;

    Mf4Field time, bus_channel, id, ide, dlc, data_length, data_bytes, dir, edl, brs, esi;
    Mf4Payload payload = Mf4Payload::none;
    std::uint64_t payload_link = 0;  // the signal data, or the variable-length group's block
    std::size_t payload_group = 0;   // that group's index in its data group
};

struct Mf4DataGroup {
    std::uint64_t block_offset = 0;
    std::uint8_t record_id_size = 0;
    std::uint64_t data_link = 0;
    std::vector<Mf4Group> groups;
};

struct Mf4Header {
    std::uint64_t start_ns = 0;
    std::int16_t tz_offset_minutes = 0;
    std::int16_t dst_offset_minutes = 0;
    std::uint8_t time_flags = 0;  // bit 0: a local time; bit 1: the offsets are valid
    DateTime start;               // the recording start as a local reading
};

struct Mf4Contents {
    Mf4Header header;
    std::vector<Mf4DataGroup> data_groups;  // those with at least one CAN group
    std::uint64_t skipped_groups = 0;       // of other buses or of plain signals
};

Mf4Header read_mf4_header(const Mf4File& file);
Mf4Contents read_mf4_contents(const Mf4File& file);

}  // namespace tolvane
