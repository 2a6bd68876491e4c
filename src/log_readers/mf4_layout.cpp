/*
 * Turns the block tree of an MDF 4 file into a description of its CAN records. read_mf4_contents
 * walks the data groups and their channel groups; read_group names, classifies and measures each,
 * and GroupReader fills its fields from the channel chain. Every fixed field is checked against
 * the record size here, which is what lets raw_integer and general_raw read a record later without
 * bounds checks. prepare must run after a field's place and conversion are set.
 */
#include "log_readers/mf4_layout.hpp"

#include <cmath>
#include <cstring>
#include <string_view>

#include "common/platform/local_time.hpp"

namespace tolvane {
namespace {

constexpr std::uint8_t kChannelMaster = 2;
constexpr std::uint8_t kChannelVirtualMaster = 3;
constexpr std::uint8_t kChannelVariableLength = 1;
constexpr std::uint8_t kChannelVirtualData = 6;
constexpr std::uint16_t kGroupVariableLength = 1;
// Channels of a structure may nest; deeper than this is damage.
constexpr int kMaxNesting = 8;

// Division in C++ rounds toward zero, so negative times are corrected to round down. For ns = -1,
// rest becomes 999999999 and seconds -1, then day_seconds 86399 and days -1: the last microsecond
// of the day before day 0. A small start time with a negative zone offset can lead here.
DateTime calendar_of_ns(std::int64_t ns) {
    std::int64_t seconds = ns / 1'000'000'000;
    std::int64_t rest = ns % 1'000'000'000;
    if (rest < 0) rest += 1'000'000'000, --seconds;
    std::int64_t days = seconds / 86400;
    std::int64_t day_seconds = seconds % 86400;
    if (day_seconds < 0) day_seconds += 86400, --days;
    DateTime value;
    civil_from_days(days, value.year, value.month, value.day);
    value.hour = static_cast<int>(day_seconds / 3600);
    value.minute = static_cast<int>(day_seconds / 60 % 60);
    value.second = static_cast<int>(day_seconds % 60);
    value.microsecond = static_cast<int>(rest / 1000);
    return value;
}

Mf4Conversion read_conversion(const Mf4File& file, std::uint64_t link) {
    Mf4Conversion conversion;
    if (link == 0) return conversion;
    const Mf4Block block = file.read_block(link, "CC");
    const auto type = mf4_field<std::uint8_t>(block.data, 0);
    const auto count = mf4_field<std::uint16_t>(block.data, 6);
    // Checked before the loop because mf4_field would quietly give 0 for values past the end; two
    // values need 40 bytes.
    if (24 + std::size_t{count} * 8 > block.data.size()) file.fail("块长度无效", {"mf4_block_length"}, link);
    for (std::size_t i = 0; i < count; ++i) conversion.values.push_back(mf4_field<double>(block.data, 24 + i * 8));
    const std::size_t n = conversion.values.size();
    // The minimum counts match what apply indexes without checking: two values for linear, six for
    // rational, one key and value pair for the tables. A conversion with fewer keeps its default
    // kind.
    switch (type) {
        case 1:
            if (n >= 2) conversion.kind = Mf4Conversion::Kind::linear;
            break;
        case 2:
            if (n >= 6) conversion.kind = Mf4Conversion::Kind::rational;
            break;
        case 4:
            if (n >= 2) conversion.kind = Mf4Conversion::Kind::table_interpolated;
            break;
        case 5:
            if (n >= 2) conversion.kind = Mf4Conversion::Kind::table;
            break;
        default: break;  // identity, or a conversion to text: the raw value stands
    }
    return conversion;
}

// The last part of a channel name: "CAN_DataFrame.ID" -> "ID".
std::string_view member_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

// The kind of a group by its name: "CAN_DataFrame", or a group per bus and kind ("CAN1_Rx").
void classify(Mf4Group& group) {
    const std::string_view name = group.name;
    auto starts = [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; };
    if (starts("CAN_DataFrame")) group.kind = Mf4GroupKind::can_data;
    if (starts("CAN_RemoteFrame")) group.kind = Mf4GroupKind::can_remote;
    if (starts("CAN_ErrorFrame")) group.kind = Mf4GroupKind::can_error;
    // The length test must stand before name[3] is read. Names already matched by a prefix above
    // also leave here, so they get no bus number from the name.
    if (group.kind != Mf4GroupKind::skipped || !starts("CAN") || name.size() < 4 || name[3] < '0' || name[3] > '9')
        return;
    std::size_t at = 3;
    int bus = 0;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && bus < 1000) bus = bus * 10 + (name[at++] - '0');
    // "CAN1Foo" leaves here still skipped. So does "CAN12345": the loop stops once bus reaches
    // 1234, and the next character is a digit, not an underscore.
    if (at < name.size() && name[at] != '_') return;
    group.bus = bus;
    group.kind = Mf4GroupKind::can_data;
    // at stands on an underscore at each turn. For "CAN2_Tx_IDE" it goes 4, 7, 11, giving the
    // tokens "Tx" and "IDE", so bus 2, sent, extended. Unknown tokens such as "Rx" change nothing.
    while (at < name.size()) {
        const std::size_t end = std::min(name.find('_', at + 1), name.size());
        const std::string_view token = name.substr(at + 1, end - at - 1);
        if (token == "Tx") group.tx = true;
        if (token == "IDE") group.extended = true;
        if (token == "FD") group.fd = true;
        if (token == "Error" || token == "Errors" || token == "ErrorFrame") group.kind = Mf4GroupKind::can_error;
        if (token == "Remote" || token == "RemoteFrame") group.kind = Mf4GroupKind::can_remote;
        at = end;
    }
}

class GroupReader {
public:
    GroupReader(const Mf4File& file, Mf4Group& group) : file_(file), group_(group) {}

    // Walks one chain of sibling channels and, through read_channel, the members nested below
    // each. first_name is shared by all levels and ends up as the first nonempty name of a channel
    // that is not a master.
    void read_channels(std::uint64_t first, int depth, std::string& first_name) {
        if (depth > kMaxNesting) file_.fail("块链接形成循环", {"mf4_link_loop"}, first);
        for (std::uint64_t at = first; at != 0;) {
            // The one guard serves all nesting levels, so a channel reached twice within the group
            // is refused even when the two paths lie at different depths.
            guard_.visit(at);
            // An array block in a composition describes no member of its own.
            if (std::string_view(file_.read_header(at).id + 2, 2) == "CA") break;
            const Mf4Block block = file_.read_block(at, "CN");
            read_channel(block, depth, first_name);
            at = block.link(0);
        }
    }

private:
    void read_channel(const Mf4Block& block, int depth, std::string& first_name) {
        const std::string name = file_.read_text(block.link(2));
        const auto type = mf4_field<std::uint8_t>(block.data, 0);
        const auto sync = mf4_field<std::uint8_t>(block.data, 1);
        Mf4Field field;
        field.data_type = mf4_field<std::uint8_t>(block.data, 2);
        field.bit_offset = mf4_field<std::uint8_t>(block.data, 3);
        field.byte_offset = mf4_field<std::uint32_t>(block.data, 4);
        field.bit_count = mf4_field<std::uint32_t>(block.data, 8);
        // Virtual channels have no bytes in the record: their raw value is the record's index, so
        // the place check below does not apply to them.
        field.kind = type == kChannelVirtualMaster || type == kChannelVirtualData ? Mf4Field::Kind::virtual_index
                                                                                  : Mf4Field::Kind::fixed;
        if (field.kind == Mf4Field::Kind::fixed) check_place(field, block.offset);
        field.conversion = read_conversion(file_, block.link(4));
        if (type == kChannelMaster || type == kChannelVirtualMaster) {
            // Only the first master with sync type 1, time, is kept. Masters of either kind return
            // here, so they neither name the group nor fill a member field.
            if (sync == 1 && !group_.time.present()) group_.time = field;
            return;
        }
        if (first_name.empty()) first_name = name;
        // Matching the last part lets "CAN_DataFrame.ID" and a bare "ID" fill the same field; a
        // later channel with the same member name replaces the earlier one.
        const std::string_view member = member_name(name);
        if (member == "BusChannel") group_.bus_channel = field;
        if (member == "ID") group_.id = field;
        if (member == "IDE") group_.ide = field;
        if (member == "DLC") group_.dlc = field;
        if (member == "DataLength") group_.data_length = field;
        if (member == "Dir") group_.dir = field;
        if (member == "EDL") group_.edl = field;
        if (member == "BRS") group_.brs = field;
        if (member == "ESI") group_.esi = field;
        if (member == "DataBytes") {
            group_.data_bytes = field;
            if (type == kChannelVariableLength) {
                // Signal data is only a first assumption: read_mf4_contents changes it to
                // vlsd_group when the link turns out to lead to a channel group.
                group_.payload_link = block.link(5);
                group_.payload = group_.payload_link ? Mf4Payload::signal_data : Mf4Payload::none;
            } else if (field.kind == Mf4Field::Kind::fixed) {
                group_.payload = Mf4Payload::in_record;
            }
        }
        // A structure's members hang from link 1, so "CAN_DataFrame" itself is handled first and
        // its parts one level deeper.
        if (block.link(1) != 0) read_channels(block.link(1), depth + 1, first_name);
    }

    // A field must lie inside the record and be at most 64 bits wide (a byte array aside).
    void check_place(const Mf4Field& field, std::uint64_t offset) const {
        // Summed in 64 bits so that large damaged values cannot wrap. Byte offset 4, bit offset 3
        // and 29 bits make 32 bits, 4 bytes, and an end of 8. Type 10, the byte array, is freed
        // from the width limit but not from the record's end.
        const std::uint64_t bits = std::uint64_t{field.bit_offset} + field.bit_count;
        const std::uint64_t end = field.byte_offset + (bits + 7) / 8;
        if (end > group_.record_size || (field.data_type != 10 && bits > 64))
            file_.fail("通道超出记录范围", {"mf4_channel_outside_record"}, offset);
    }

    const Mf4File& file_;
    Mf4Group& group_;
    Mf4ChainGuard guard_{file_};
};

Mf4Group read_group(const Mf4File& file, const Mf4Block& block) {
    Mf4Group group;
    group.block_offset = block.offset;
    group.record_id = mf4_field<std::uint64_t>(block.data, 0);
    const auto flags = mf4_field<std::uint16_t>(block.data, 16);
    const auto data_bytes = mf4_field<std::uint32_t>(block.data, 24);
    const auto invalidation_bytes = mf4_field<std::uint32_t>(block.data, 28);
    // A variable-length group has no fixed record layout, so its name and channels are not read;
    // it matters only as the payload store of a group beside it.
    if (flags & kGroupVariableLength) {
        group.kind = Mf4GroupKind::signal_data;
        return group;
    }
    // Must be set before the channels are read, since check_place compares against it.
    // Invalidation bytes follow the data bytes in each record and so count toward its size.
    group.record_size = data_bytes + invalidation_bytes;
    if (group.record_size > (1u << 20)) file.fail("记录长度无效", {"mf4_record_size"}, block.offset);
    group.name = file.read_text(block.link(2));
    std::string first_name;
    GroupReader(file, group).read_channels(block.link(1), 0, first_name);
    // The group's acquisition name says what it holds; failing that, its first channel
    // ("CAN_DataFrame"), as writers that name the group after the logger's port have it.
    if (group.name.empty()) group.name = first_name;
    classify(group);
    // A second try with the first channel's name: a group called "Port1" whose first channel is
    // "CAN_DataFrame" becomes can_data under the latter name. When that fails too, the acquisition
    // name is put back.
    if (group.kind == Mf4GroupKind::skipped && !first_name.empty() && first_name != group.name) {
        std::string acquisition_name = std::move(group.name);
        group.name = first_name;
        classify(group);
        if (group.kind == Mf4GroupKind::skipped) group.name = std::move(acquisition_name);
    }
    // Without an ID a data or remote frame cannot be told apart from others, so such a group is
    // passed over; error frames can do without one.
    if (group.kind != Mf4GroupKind::can_error && !group.id.present()) group.kind = Mf4GroupKind::skipped;
    for (Mf4Field* field : {&group.time, &group.bus_channel, &group.id, &group.ide, &group.dlc, &group.data_length,
                            &group.dir, &group.edl, &group.brs, &group.esi})
        field->prepare(group.record_size);
    return group;
}

}  // namespace

// Maps a raw number to its physical value. Linear values {-40, 0.5} turn 100 into 10; rational
// values {0, 1, 0, 0, 0, 10} turn 50 into 5, and a zero denominator gives the raw number back.
double Mf4Conversion::apply(double raw) const {
    const std::vector<double>& v = values;
    switch (kind) {
        case Kind::identity: return raw;
        case Kind::linear: return v[0] + v[1] * raw;
        case Kind::rational: {
            const double denominator = v[3] * raw * raw + v[4] * raw + v[5];
            return denominator == 0.0 ? raw : (v[0] * raw * raw + v[1] * raw + v[2]) / denominator;
        }
        case Kind::table_interpolated:
        case Kind::table: {
            // Values alternate key and result, with the keys expected in rising order. Inputs
            // beyond either end take the end's result. With {0, 0, 10, 100}, raw 4 gives 40 when
            // interpolated and 0 from the plain table, which picks the nearer key; at 5, a tie,
            // the lower key wins.
            const std::size_t pairs = v.size() / 2;
            if (raw <= v[0]) return v[1];
            if (raw >= v[2 * (pairs - 1)]) return v[2 * (pairs - 1) + 1];
            for (std::size_t i = 1; i < pairs; ++i) {
                const double key = v[2 * i], previous = v[2 * (i - 1)];
                if (raw > key) continue;
                if (raw == key) return v[2 * i + 1];
                if (kind == Kind::table) return raw - previous <= key - raw ? v[2 * (i - 1) + 1] : v[2 * i + 1];
                const double share = (raw - previous) / (key - previous);
                return v[2 * (i - 1) + 1] + share * (v[2 * i + 1] - v[2 * (i - 1) + 1]);
            }
            return raw;
        }
    }
    return raw;
}

// Sorts out the simple cases once, so that they need not be worked out for each record. Both plain
// forms require eight bytes from byte_offset to lie inside the record: a field at byte 10 of a
// 16-byte record does not qualify, even if it is narrow.
void Mf4Field::prepare(std::uint32_t record_size) {
    plain = kind == Kind::fixed && data_type == 0 && !conversion.present() && bit_count > 0 &&
            bit_offset + bit_count <= 64 && std::uint64_t{byte_offset} + 8 <= record_size;
    // A shift by 64 is undefined, so the full width gets its own case; 3 bits give the mask 7.
    mask = bit_count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bit_count) - 1;
    plain_double = kind == Kind::fixed && data_type == 4 && bit_count == 64 && bit_offset == 0 &&
                   !conversion.present() && std::uint64_t{byte_offset} + 8 <= record_size;
    // With a factor of 0 the index drops out of the linear conversion, and every record has the
    // value values[0]. values[1] is read only for the linear kind, for which read_conversion made
    // sure of two values.
    constant =
        kind == Kind::virtual_index && conversion.kind == Mf4Conversion::Kind::linear && conversion.values[1] == 0.0;
    if (constant) constant_value = conversion.values[0];
}

// Returns the field's bits unsigned, without sign, floating-point meaning or conversion;
// general_raw adds the first two. The record must hold at least record_size bytes, as checked when
// the channel was read.
std::uint64_t Mf4Field::raw_integer(const std::uint8_t* record) const {
    // A byte array read as a number has no value of 64 bits: it reads as 0.
    if (kind != Kind::fixed || bit_count == 0 || std::uint64_t{bit_offset} + bit_count > 64) return 0;
    const std::uint32_t bits = bit_offset + bit_count;
    const std::uint32_t bytes = (bits + 7) / 8;
    std::uint64_t value = 0;
    if (data_type == 1 || data_type == 3 || data_type == 5) {
        // The first byte ends up highest: 0x01 0x02 as a 16-bit field reads as 0x0102.
        for (std::uint32_t i = 0; i < bytes; ++i) value = value << 8 | record[byte_offset + i];
        value >>= bytes * 8 - bits;
    } else {
        // The bytes land in the low end of the zeroed value, which relies on a little-endian host.
        // Bit offset 3 with 11 bits spans 14 bits, so two bytes: 0xF8 0x07 load as 0x07F8 and
        // shift down to 0xFF.
        std::memcpy(&value, record + byte_offset, bytes);
        value >>= bit_offset;
    }
    return bit_count >= 64 ? value : value & ((std::uint64_t{1} << bit_count) - 1);
}

double Mf4Field::general_raw(const std::uint8_t* record, std::uint64_t index) const {
    if (kind == Kind::virtual_index) return static_cast<double>(index);
    if (kind == Kind::absent || bit_count == 0) return 0.0;
    const std::uint64_t value = raw_integer(record);
    if ((data_type == 4 || data_type == 5) && bit_count == 64) {
        double number;
        std::memcpy(&number, &value, 8);
        return number;
    }
    if ((data_type == 4 || data_type == 5) && bit_count == 32) {
        float number;
        const auto low = static_cast<std::uint32_t>(value);
        // Copying the bits keeps the stored floating-point pattern; a cast would convert the
        // integer's value instead.
        std::memcpy(&number, &low, 4);
        return number;
    }
    // Sign extension: for 12 bits and 0xFFE, bit 11 is set, the bits above are filled with ones
    // and the result is -2. A 64-bit value needs none, and the shift would be undefined for it.
    if ((data_type == 2 || data_type == 3) && bit_count < 64 && (value >> (bit_count - 1) & 1))
        return static_cast<double>(static_cast<std::int64_t>(value | ~((std::uint64_t{1} << bit_count) - 1)));
    if (data_type == 2 || data_type == 3) return static_cast<double>(static_cast<std::int64_t>(value));
    return static_cast<double>(value);
}

Mf4Header read_mf4_header(const Mf4File& file) {
    // The header block follows the 64-byte identification directly, so its offset is fixed.
    const Mf4Block block = file.read_block(64, "HD");
    Mf4Header header;
    header.start_ns = mf4_field<std::uint64_t>(block.data, 0);
    header.tz_offset_minutes = mf4_field<std::int16_t>(block.data, 8);
    header.dst_offset_minutes = mf4_field<std::int16_t>(block.data, 10);
    header.time_flags = mf4_field<std::uint8_t>(block.data, 12);
    // Up to the year 2116: far enough for any recording, and no overflow with the offsets.
    const auto ns = static_cast<std::int64_t>(std::min<std::uint64_t>(header.start_ns, 1ULL << 62));
    // Bit 0 wins over bit 1: a time marked as local takes no offsets. With bit 1, offsets of 60
    // and 60 minutes move 08:00 to 10:00. With neither, the time is taken as UTC and shown in this
    // machine's zone.
    if (header.time_flags & 1) {
        header.start = calendar_of_ns(ns);  // already the recorder's local reading
    } else if (header.time_flags & 2) {
        const std::int64_t offset_ns =
            (std::int64_t{header.tz_offset_minutes} + header.dst_offset_minutes) * 60 * 1'000'000'000;
        header.start = calendar_of_ns(ns + offset_ns);
    } else {
        const std::int64_t microseconds = ns / 1000;
        header.start = platform::local_from_epoch(static_cast<double>(microseconds) / 1e6);
    }
    return header;
}

Mf4Contents read_mf4_contents(const Mf4File& file) {
    Mf4Contents contents;
    contents.header = read_mf4_header(file);
    // Data groups share one guard, while each data group starts a fresh one for its own chain of
    // channel groups.
    Mf4ChainGuard data_groups(file);
    for (std::uint64_t at = file.read_block(64, "HD").link(0); at != 0;) {
        data_groups.visit(at);
        const Mf4Block block = file.read_block(at, "DG");
        Mf4DataGroup group;
        group.block_offset = at;
        group.record_id_size = mf4_field<std::uint8_t>(block.data, 0);
        group.data_link = block.link(2);
        const std::uint8_t size = group.record_id_size;
        if (size != 0 && size != 1 && size != 2 && size != 4 && size != 8)
            file.fail("记录 ID 长度无效", {"mf4_record_id_size"}, at);
        Mf4ChainGuard channel_groups(file);
        for (std::uint64_t cg = block.link(1); cg != 0;) {
            channel_groups.visit(cg);
            const Mf4Block cg_block = file.read_block(cg, "CG");
            group.groups.push_back(read_group(file, cg_block));
            cg = cg_block.link(0);
        }
        // Records of several groups lie mixed in one data sequence, and only a record ID tells
        // them apart.
        if (group.groups.size() > 1 && size == 0) file.fail("记录 ID 长度无效", {"mf4_record_id_size"}, at);
        bool has_can = false;
        // Runs after all channel groups are read, because a payload group may come later in the
        // chain than the group that refers to it.
        for (Mf4Group& g : group.groups) {
            // Counted before has_can is looked at, so skipped groups count even when their whole
            // data group is dropped.
            if (g.kind == Mf4GroupKind::skipped) ++contents.skipped_groups;
            if (g.kind == Mf4GroupKind::can_data || g.kind == Mf4GroupKind::can_remote ||
                g.kind == Mf4GroupKind::can_error)
                has_can = true;
            if (g.payload != Mf4Payload::signal_data) continue;
            // A payload link to a channel group names a variable-length group beside it.
            if (std::string_view(file.read_header(g.payload_link).id + 2, 2) != "CG") continue;
            g.payload = Mf4Payload::vlsd_group;
            bool found = false;
            for (std::size_t i = 0; i < group.groups.size(); ++i) {
                if (group.groups[i].block_offset != g.payload_link) continue;
                // A link to a channel group that is not of variable length leaves found false and
                // fails below.
                if (group.groups[i].kind != Mf4GroupKind::signal_data) break;
                // An index into this data group's list, so the order of groups must not change
                // afterwards.
                g.payload_group = i;
                found = true;
            }
            if (!found) file.fail("块类型不符", {"mf4_block_kind"}, g.payload_link);
        }
        if (has_can) contents.data_groups.push_back(std::move(group));
        at = block.link(0);
    }
    return contents;
}

}  // namespace tolvane
