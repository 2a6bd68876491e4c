/*
 * Turns a list of CAN frames into the bytes of an MDF 4 file in memory, and saves them on request.
 * write_mf4 first assigns the frames to channel groups and the groups to data groups, then encodes
 * the frames into one byte stream per data group, and only then lays out blocks. Mf4Builder
 * appends those blocks to a single growing buffer, so a link is simply the offset at which a block
 * landed. Blocks are mostly written before those that point at them, which is why lists are built
 * from the tail; patch_link fills the links whose targets come later. The identification block is
 * filled in last, over space reserved at the start.
 */
#pragma once
// A small MDF 4.1 bus-logging writer for test fixtures and benchmarks: the frames given, in
// the layout asked for (sorted or unsorted data groups, plain, compressed or listed data
// blocks, payloads in the record, in signal data or in a variable-length group, frame groups
// or groups per bus and kind, finalized or left as a logger leaves a file it is writing).
#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvane::test {

enum class Mf4FrameKind { data, remote, error };

struct Mf4Frame {
    double time = 0.0;  // seconds since the header's start time
    // Only the low 29 bits reach the record.
    std::uint32_t id = 0;
    bool extended = false;
    int channel = 0;  // counted from 0; the file's bus channel is one more
    bool tx = false;
    bool fd = false;
    bool brs = false;
    bool esi = false;
    Mf4FrameKind kind = Mf4FrameKind::data;
    // Stored as given and not compared with data.size(), so a frame can state a DLC that its
    // payload does not match.
    std::uint8_t dlc = 0;
    std::vector<std::uint8_t> data;
};

// frame_groups makes one group per frame kind and keeps bus, direction and format in each record;
// bus_groups makes one group per group_name() and states them as constant channels.
enum class Mf4Convention { frame_groups, bus_groups };
// dt is one plain block, dz one compressed block, dz_transposed the same with the bytes regrouped
// by column first, dl a list of plain pieces, hl a list of compressed pieces under a further
// header block. The last data group of an unfinalized file is written plain whatever is chosen.
enum class Mf4Storage { dt, dz, dz_transposed, dl, hl };
// signal_data and vlsd_group both leave an 8-byte offset in the record where the payload would be.
// They differ in where the length-prefixed payload goes: a separate block for each channel group,
// or records mixed into the same data group's stream.
enum class Mf4Payload { in_record, signal_data, vlsd_group };

struct Mf4Layout {
    Mf4Convention convention = Mf4Convention::frame_groups;
    bool sorted = false;  // one channel group per data group (a variable-length group stays beside its own)
    // Bytes of record id in front of each record. A sorted data group with a single channel group
    // has no ids, whatever is set here.
    int record_id_size = 1;
    Mf4Storage storage = Mf4Storage::dt;
    Mf4Payload payload = Mf4Payload::in_record;
    // False zeroes the cycle counts, states the last data block's length as that of a bare header,
    // and marks the identification block as unfinalized.
    bool finalized = true;
    bool cut_last_record = false;       // half a record more at the end of the data
    bool time_in_nanoseconds = false;   // the master as an integer count with a linear conversion
    bool data_length_by_table = false;  // no DataLength channel: the DLC's value-to-value table
    bool lin_group = false;             // a LIN_Frame group with one record beside the CAN groups
    std::uint64_t start_ns = 1'700'000'000'000'000'000ULL;
    bool local_time = false;
    bool offsets_valid = false;
    int tz_offset_minutes = 0;
    int dst_offset_minutes = 0;
    // Major version times 100 plus minor: 410 gives the text "4.10" beside the number itself.
    std::uint16_t version = 410;
    std::string acquisition_name;      // frame groups named so, not by their kind ("CAN Bus 1")
    std::size_t piece_bytes = 0;       // of each DL or HL piece; 0: three pieces
    bool payload_after_frame = false;  // a variable-length group's record after its frame's, as some loggers write
};

namespace detail {

// Offsets returned by block() stay valid while the buffer grows; pointers and references into the
// buffer do not.
class Mf4Builder {
public:
    // Reserves the identification block, so that the first block appended lands at offset 64.
    Mf4Builder() : bytes_(64, 0) {}

    // Appends one block and returns its offset. The 24-byte head is the id, four zero bytes, the
    // length and the link count; two links and 16 data bytes give a length of 24 + 16 + 16 = 56. A
    // nonzero stated_length changes only the length field, not what is written. The alignment
    // padding goes in front of a block, so the last block ends exactly where the file does.
    std::uint64_t block(const char* id, const std::vector<std::uint64_t>& links, const std::vector<std::uint8_t>& data,
                        std::uint64_t stated_length = 0) {
        while (bytes_.size() % 8) bytes_.push_back(0);
        const std::uint64_t at = bytes_.size();
        const std::uint64_t length = 24 + 8 * links.size() + data.size();
        bytes_.insert(bytes_.end(), id, id + 4);
        put(std::uint32_t{0});
        put(stated_length ? stated_length : length);
        put(static_cast<std::uint64_t>(links.size()));
        for (std::uint64_t link : links) put(link);
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return at;
    }
    // Overwrites one link, counted from 0, of a block already written. The block must have been
    // given more than `index` links, since its size cannot change afterwards.
    void patch_link(std::uint64_t block, std::size_t index, std::uint64_t value) {
        std::memcpy(&bytes_[block + 24 + 8 * index], &value, 8);
    }
    // An empty text makes no block and returns 0, the null link. The padding leaves at least one
    // zero byte to end the string: 7 characters take 8 bytes, 8 characters take 16.
    std::uint64_t text(const std::string& value) {
        if (value.empty()) return 0;
        std::vector<std::uint8_t> data(value.begin(), value.end());
        data.resize((data.size() + 8) / 8 * 8, 0);
        return block("##TX", {}, data);
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    // Copies the value in the host's byte order, which is the file's little-endian order on a
    // little-endian machine. The width written is that of T, so callers fix the type of every
    // field.
    template <typename T>
    void put(T value) {
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
        bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
    }
    std::vector<std::uint8_t> bytes_;
};

// The same for a loose buffer: block contents and records are put together with this before they
// are placed.
template <typename T>
void append(std::vector<std::uint8_t>& out, T value) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), raw, raw + sizeof(T));
}

// One channel: where it sits in the record and how it reads.
struct Mf4Channel {
    std::string name;
    std::uint8_t type = 0;       // 0 fixed, 1 variable length, 2 master, 6 virtual
    std::uint8_t sync = 0;       // 1 time
    std::uint8_t data_type = 0;  // 0 unsigned LE, 4 float LE, 10 byte array
    std::uint32_t byte_offset = 0;
    std::uint8_t bit_offset = 0;
    std::uint32_t bit_count = 0;
    // With both this and the table empty the channel has no conversion; with both filled the table
    // wins.
    std::vector<double> linear;  // {offset, factor}
    std::vector<double> table;   // value-to-value pairs
    // Offset of the signal data block or of the variable-length group that holds the payloads, 0
    // for none. It must be set before write_channels() copies it into the channel's block.
    std::uint64_t data_link = 0;
    // Channels nested in this one. Their byte offsets count from the start of the record, not from
    // this channel.
    std::vector<Mf4Channel> members;
};

// Returns 0 when the channel's raw value is already its value. Type 1 is linear and type 5 is
// value to value without interpolation. The count stored is of doubles, not pairs, so a table of
// 16 rows states 32.
inline std::uint64_t write_conversion(Mf4Builder& b, const Mf4Channel& c) {
    std::vector<std::uint8_t> data;
    std::uint8_t type = 0;
    const std::vector<double>* values = nullptr;
    if (!c.linear.empty()) type = 1, values = &c.linear;
    if (!c.table.empty()) type = 5, values = &c.table;
    if (!values) return 0;
    append(data, type);
    append(data, std::uint8_t{0});
    append(data, std::uint16_t{0});
    append(data, std::uint16_t{0});
    append(data, static_cast<std::uint16_t>(values->size()));
    append(data, 0.0);
    append(data, 0.0);
    for (double v : *values) append(data, v);
    return b.block("##CC", {0, 0, 0, 0}, data);
}

// Writes the channels from last to first, so that each block can carry the offset of the one after
// it, and returns the offset of the first. An empty list returns 0, which also ends the recursion
// into members.
inline std::uint64_t write_channels(Mf4Builder& b, const std::vector<Mf4Channel>& channels) {
    std::uint64_t next = 0;
    for (auto it = channels.rbegin(); it != channels.rend(); ++it) {
        const std::uint64_t composition = write_channels(b, it->members);
        const std::uint64_t name = b.text(it->name);
        const std::uint64_t conversion = write_conversion(b, *it);
        std::vector<std::uint8_t> data;
        append(data, it->type);
        append(data, it->sync);
        append(data, it->data_type);
        append(data, it->bit_offset);
        append(data, it->byte_offset);
        append(data, it->bit_count);
        append(data, std::uint32_t{0});  // flags
        append(data, std::uint32_t{0});  // invalidation bit
        append(data, std::uint8_t{0});
        append(data, std::uint8_t{0});
        append(data, std::uint16_t{0});
        // Three pairs of limits, left at zero; the zero flags above declare none of them valid.
        for (int i = 0; i < 6; ++i) append(data, 0.0);
        next = b.block("##CN", {next, composition, name, 0, conversion, it->data_link, 0, 0}, data);
    }
    return next;
}

// The records' group: its name, channels, record id, record size and frames.
struct Mf4Group {
    std::string name;
    bool vlsd = false;
    // Counted from 1 within each data group; 0 where the records carry no id.
    std::uint64_t record_id = 0;
    std::uint32_t record_size = 0;
    std::vector<Mf4Channel> channels;
    // Raised for each complete record added, and written as 0 when the file is left unfinalized.
    std::uint64_t cycles = 0;
    // Offset of this group's block, 0 until it has been written.
    std::uint64_t block = 0;
    std::size_t parent = 0;  // a variable-length group's group
    // Index in the list of groups; SIZE_MAX means there is none.
    std::size_t vlsd_group = SIZE_MAX;
    // Index among the frame's own channels, or -1 for a group without payloads, such as remote
    // frames. In a group per bus and kind the position in `channels` is one higher, because the
    // master comes first.
    int payload_channel_index = -1;  // where the payload's channel is (for its data link)
    std::uint8_t bus = 0;
    bool frame_group = true;
    Mf4FrameKind kind = Mf4FrameKind::data;
    // Taken from the frame that opened the group; they supply the constant channels of the groups
    // per bus and kind.
    bool tx = false, ide = false, fd = false;
    bool lin = false;
};

// The defaults make this a fixed-length unsigned little-endian channel; callers change the type
// where they need another.
inline Mf4Channel bits(const std::string& name, std::uint32_t byte, std::uint8_t bit, std::uint32_t count) {
    Mf4Channel c;
    c.name = name;
    c.byte_offset = byte;
    c.bit_offset = bit;
    c.bit_count = count;
    return c;
}

// A virtual channel takes no space in the record. Its factor is 0, so the conversion yields
// `value` whatever the raw number is.
inline Mf4Channel constant(const std::string& name, double value) {
    Mf4Channel c;
    c.name = name;
    c.type = 6;
    c.bit_count = 1;
    c.linear = {value, 0.0};
    return c;
}

// Compresses into a buffer of the worst-case size, then shrinks it to the bytes really used. The
// result is a zlib stream, with its header and checksum, not bare deflate data.
inline std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& in) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(c, in.size()));
    out.resize(libdeflate_zlib_compress(c, in.data(), in.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// `original` is the two-letter type of the block being replaced. `columns` matters only when
// transposed, and must not be 0 then.
inline std::uint64_t write_dz(Mf4Builder& b, const std::vector<std::uint8_t>& in, bool transposed,
                              std::uint32_t columns, const char* original = "DT") {
    std::vector<std::uint8_t> arranged = in;
    // Bytes at the same place in successive records become neighbours, which tends to compress
    // better. With 3 columns, "abcdef" is two rows and becomes "adbecf". Bytes after the last full
    // row keep their place, as `arranged` starts out as a copy.
    if (transposed) {
        const std::size_t rows = in.size() / columns;
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < columns; ++c) arranged[c * rows + r] = in[r * columns + c];
    }
    const std::vector<std::uint8_t> packed = deflate(arranged);
    std::vector<std::uint8_t> data{static_cast<std::uint8_t>(original[0]), static_cast<std::uint8_t>(original[1]),
                                   static_cast<std::uint8_t>(transposed ? 1 : 0), 0};
    append(data, transposed ? columns : std::uint32_t{0});
    append(data, static_cast<std::uint64_t>(in.size()));
    append(data, static_cast<std::uint64_t>(packed.size()));
    data.insert(data.end(), packed.begin(), packed.end());
    return b.block("##DZ", {}, data);
}

// The data of one data group in the storage asked for; the last of an unfinalized file is a
// data block whose stated length is its header alone.
inline std::uint64_t write_data(Mf4Builder& b, const std::vector<std::uint8_t>& records, const Mf4Layout& layout,
                                std::uint32_t columns, bool last_unfinalized) {
    // Tested before the check for empty records, so an unfinalized file ends with a data block
    // even if it holds nothing.
    if (last_unfinalized) return b.block("##DT", {}, records, 24);
    if (records.empty()) return 0;
    switch (layout.storage) {
        case Mf4Storage::dt: return b.block("##DT", {}, records);
        case Mf4Storage::dz:
        case Mf4Storage::dz_transposed:
            return write_dz(b, records, layout.storage == Mf4Storage::dz_transposed, columns);
        case Mf4Storage::dl:
        case Mf4Storage::hl: {
            // Pieces cut anywhere, records straddling the cuts: three, or of piece_bytes each.
            std::vector<std::size_t> cuts{0, records.size() / 3 + 1, records.size() * 2 / 3 + 5, records.size()};
            // By default 90 bytes are cut at 0, 31, 65 and 90. With piece_bytes at 40 the cuts are
            // 0, 40, 80 and 90, the last piece taking what is left.
            if (layout.piece_bytes > 0) {
                cuts.clear();
                for (std::size_t at = 0; at < records.size(); at += layout.piece_bytes) cuts.push_back(at);
                cuts.push_back(records.size());
            }
            const std::size_t count = cuts.size() - 1;
            // The first link would lead to a further list; this one list holds all the pieces.
            std::vector<std::uint64_t> links{0};
            std::vector<std::uint8_t> data{0, 0, 0, 0};
            append(data, static_cast<std::uint32_t>(count));
            for (std::size_t i = 0; i < count; ++i) {
                // The default cuts can overshoot short data: 4 bytes give 0, 2, 7 and 4. Clamping
                // turns that into pieces of 2, 2 and 0 bytes, so no range runs backwards or past
                // the end.
                const std::size_t from = std::min(cuts[i], records.size()), to = std::min(cuts[i + 1], records.size());
                std::vector<std::uint8_t> piece(records.begin() + static_cast<std::ptrdiff_t>(from),
                                                records.begin() + static_cast<std::ptrdiff_t>(to));
                links.push_back(layout.storage == Mf4Storage::hl ? write_dz(b, piece, false, 0)
                                                                 : b.block("##DT", {}, piece));
                // Where the piece starts in the joined, uncompressed data, not in the file.
                append(data, static_cast<std::uint64_t>(from));
            }
            const std::uint64_t list = b.block("##DL", links, data);
            if (layout.storage == Mf4Storage::dl) return list;
            std::vector<std::uint8_t> hl{0, 0, 0, 0, 0, 0, 0, 0};
            return b.block("##HL", {list}, hl);
        }
    }
    return 0;
}

// Also the key by which frames are grouped per bus and kind, so each part of the name splits
// groups. An extended FD frame sent on channel 0 with 12 bytes gives "CAN1_Tx_IDE_FD_DLC_over_8";
// error frames of one bus share one name whatever their other fields say.
inline std::string group_name(const Mf4Frame& f) {
    std::string name = "CAN" + std::to_string(f.channel + 1);
    if (f.kind == Mf4FrameKind::error) return name + "_Errors";
    name += f.tx ? "_Tx" : "_Rx";
    if (f.extended) name += "_IDE";
    if (f.kind == Mf4FrameKind::remote) name += "_Remote";
    if (f.fd) name += f.data.size() > 8 ? "_FD_DLC_over_8" : "_FD";
    return name;
}

}  // namespace detail

// The bytes of an MF4 file holding `frames` (in their order) in `layout`.
inline std::vector<std::uint8_t> write_mf4(const std::vector<Mf4Frame>& frames, const Mf4Layout& layout) {
    using namespace detail;
    const bool by_offset = layout.payload != Mf4Payload::in_record;
    std::vector<Mf4Group> groups;
    std::map<std::string, std::size_t> by_name;

    // The time channel fills the first 8 bytes of a record, as a double in seconds or as an
    // integer that the factor 1e-9 turns into seconds.
    auto master = [&] {
        Mf4Channel t = bits("Timestamp", 0, 0, 64);
        t.type = 2;
        t.sync = 1;
        if (layout.time_in_nanoseconds) {
            t.linear = {0.0, 1e-9};
        } else {
            t.data_type = 4;
        }
        return t;
    };
    // Adds the group that a frame belongs to and returns its index. It runs once per key, so the
    // frame that opens the group settles its shape for the later ones.
    auto make_group = [&](const Mf4Frame& f) -> std::size_t {
        Mf4Group g;
        const bool frame_groups = layout.convention == Mf4Convention::frame_groups;
        g.kind = f.kind;
        g.bus = static_cast<std::uint8_t>(f.channel + 1);
        g.tx = f.tx, g.ide = f.extended, g.fd = f.fd;
        g.frame_group = frame_groups;
        const char* kind_name = f.kind == Mf4FrameKind::data     ? "CAN_DataFrame"
                                : f.kind == Mf4FrameKind::remote ? "CAN_RemoteFrame"
                                                                 : "CAN_ErrorFrame";
        g.name = frame_groups ? (layout.acquisition_name.empty() ? kind_name : layout.acquisition_name) : group_name(f);
        const std::string p = std::string(kind_name) + ".";
        std::vector<Mf4Channel> members;
        // Both conventions share one record layout: time in bytes 0 to 7, bus in 8, id in 9 to 12,
        // flag bits in 13, DLC in 14, length in 15, payload or its offset from 16. The frame loop
        // further down writes these places by number, so the two must change together.
        if (frame_groups) members.push_back(bits(p + "BusChannel", 8, 0, 8));
        members.push_back(bits(p + "ID", 9, 0, 29));
        if (frame_groups) {
            members.push_back(bits(p + "IDE", 13, 0, 1));
            members.push_back(bits(p + "Dir", 13, 1, 1));
            members.push_back(bits(p + "EDL", 13, 2, 1));
        }
        members.push_back(bits(p + "BRS", 13, 3, 1));
        members.push_back(bits(p + "ESI", 13, 4, 1));
        Mf4Channel dlc = bits(p + "DLC", 14, 0, 4);
        // The length is then read from the DLC's own 4 bits through the table: a raw 9 gives 12
        // bytes, a raw 15 gives 64.
        if (layout.data_length_by_table) {
            Mf4Channel length = bits(p + "DataLength", 14, 0, 4);
            for (int d = 0; d < 16; ++d) {
                static constexpr int kLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
                length.table.push_back(d);
                length.table.push_back(kLengths[d]);
            }
            members.push_back(dlc);
            members.push_back(length);
        } else {
            members.push_back(dlc);
            members.push_back(bits(p + "DataLength", 15, 0, 8));
        }
        // Remote frames stop here: no payload channel and no bytes after the first 16.
        g.record_size = 16;
        if (f.kind != Mf4FrameKind::remote) {
            // Groups per bus and kind hold payloads of up to 8 bytes in 8, as loggers write
            // them; frame groups and the groups of longer FD frames hold 64.
            const bool short_frames = !frame_groups && f.kind == Mf4FrameKind::data && !(f.fd && f.data.size() > 8);
            const std::uint32_t payload_bytes = short_frames ? 8 : 64;
            // By offset, this is a 64-bit unsigned number of variable-length type; otherwise it is
            // a byte array of 64 or 512 bits.
            Mf4Channel bytes = bits(p + "DataBytes", 16, 0, by_offset ? 64 : payload_bytes * 8);
            bytes.data_type = by_offset ? 0 : 10;
            bytes.type = by_offset ? 1 : 0;
            // Taken before the push, so the size is the index the payload channel is about to get.
            g.payload_channel_index = static_cast<int>(members.size());
            members.push_back(bytes);
            g.record_size = 16 + (by_offset ? 8 : payload_bytes);
        }
        if (frame_groups) {
            // The frame channel spans everything after the time and carries the others as members:
            // a record of 80 bytes gives it 72 bytes, or 576 bits.
            Mf4Channel whole = bits(kind_name, 8, 0, (g.record_size - 8) * 8);
            whole.data_type = 10;
            whole.members = members;
            g.channels = {master(), whole};
        } else {
            // The master comes first here, moving every other channel up by one; code that looks
            // up the payload channel later adds that one.
            g.channels = {master()};
            g.channels.insert(g.channels.end(), members.begin(), members.end());
            g.channels.push_back(constant(p + "BusChannel", g.bus));
            g.channels.push_back(constant(p + "IDE", g.ide ? 1 : 0));
            g.channels.push_back(constant(p + "Dir", g.tx ? 1 : 0));
            g.channels.push_back(constant(p + "EDL", g.fd ? 1 : 0));
        }
        groups.push_back(g);
        return groups.size() - 1;
    };
    // Frames with equal keys share a group. Frame groups are keyed by kind alone, so there are at
    // most three of them.
    auto key_of = [&](const Mf4Frame& f) {
        if (layout.convention == Mf4Convention::frame_groups) return std::to_string(static_cast<int>(f.kind));
        return group_name(f);
    };
    std::vector<std::size_t> frame_group(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string key = key_of(frames[i]);
        auto it = by_name.find(key);
        if (it == by_name.end()) it = by_name.emplace(key, make_group(frames[i])).first;
        frame_group[i] = it->second;
    }
    const std::size_t can_groups = groups.size();
    if (layout.payload == Mf4Payload::vlsd_group) {
        // The bound was taken before the loop, so the groups added here are not visited. Work by
        // index: push_back may move the groups, and a reference held across it would dangle.
        for (std::size_t g = 0; g < can_groups; ++g) {
            if (groups[g].payload_channel_index < 0) continue;
            Mf4Group v;
            v.name = groups[g].name + "_DataBytes";
            v.vlsd = true;
            v.parent = g;
            groups[g].vlsd_group = groups.size();
            groups.push_back(v);
        }
    }
    if (layout.lin_group) {
        Mf4Group lin;
        lin.name = "LIN_Frame";
        lin.lin = true;
        lin.record_size = 12;
        lin.channels = {master(), bits("LIN_Frame.ID", 8, 0, 6)};
        groups.push_back(lin);
    }

    // Data groups: one holding every group, or one per group with its variable-length group.
    std::vector<std::vector<std::size_t>> data_groups;
    // A sorted file gives each group its own data group, and a variable-length group follows its
    // parent into the same one, since their records share a stream.
    if (layout.sorted) {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].vlsd) continue;
            data_groups.push_back({g});
            if (groups[g].vlsd_group != SIZE_MAX) data_groups.back().push_back(groups[g].vlsd_group);
        }
    } else {
        std::vector<std::size_t> all(groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) all[g] = g;
        data_groups.push_back(all);
    }
    std::vector<int> id_sizes;
    for (auto& members : data_groups) {
        // Ids are needed when a data group mixes records of several groups. An unsorted file has
        // them even with a single group; a sorted one only beside a variable-length group.
        const int id_size = members.size() > 1 || !layout.sorted ? layout.record_id_size : 0;
        id_sizes.push_back(id_size);
        for (std::size_t i = 0; i < members.size(); ++i) groups[members[i]].record_id = id_size ? i + 1 : 0;
    }

    // Records of every data group, and the signal data of payloads kept beside them.
    std::vector<std::vector<std::uint8_t>> records(data_groups.size());
    std::vector<std::vector<std::uint8_t>> signal_data(groups.size());
    std::vector<std::uint64_t> vlsd_offsets(groups.size(), 0);
    std::vector<std::size_t> data_group_of(groups.size());
    for (std::size_t d = 0; d < data_groups.size(); ++d)
        for (std::size_t g : data_groups[d]) data_group_of[g] = d;
    // Writes the low `size` bytes of the id, lowest first; a size of 0 writes nothing.
    auto put_id = [&](std::vector<std::uint8_t>& out, std::uint64_t id, int size) {
        for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Mf4Frame& f = frames[i];
        Mf4Group& g = groups[frame_group[i]];
        const std::size_t d = data_group_of[frame_group[i]];
        std::vector<std::uint8_t>& out = records[d];
        std::uint64_t payload_offset = 0;
        std::vector<std::uint8_t> payload_record;  // of a variable-length group
        // The offset is the size of the signal data so far, and a 4-byte length precedes each
        // payload: payloads of 8 and 3 bytes start at 0 and 12, and the next would start at 19.
        if (g.payload_channel_index >= 0 && layout.payload == Mf4Payload::signal_data) {
            payload_offset = signal_data[frame_group[i]].size();
            append(signal_data[frame_group[i]], static_cast<std::uint32_t>(f.data.size()));
            signal_data[frame_group[i]].insert(signal_data[frame_group[i]].end(), f.data.begin(), f.data.end());
        } else if (g.payload_channel_index >= 0 && layout.payload == Mf4Payload::vlsd_group) {
            Mf4Group& v = groups[g.vlsd_group];
            payload_offset = vlsd_offsets[g.vlsd_group];
            put_id(payload_record, v.record_id, id_sizes[d]);
            append(payload_record, static_cast<std::uint32_t>(f.data.size()));
            payload_record.insert(payload_record.end(), f.data.begin(), f.data.end());
            if (!layout.payload_after_frame) out.insert(out.end(), payload_record.begin(), payload_record.end());
            // Offsets count the length fields and payloads of this group alone. Record ids and
            // other groups' records in the stream are left out, so they match the offsets signal
            // data would have.
            vlsd_offsets[g.vlsd_group] += 4 + f.data.size();
            ++v.cycles;
        }
        put_id(out, g.record_id, id_sizes[d]);
        std::vector<std::uint8_t> record(g.record_size, 0);
        if (layout.time_in_nanoseconds) {
            // Rounded, not cut, so that a time just below a whole nanosecond in binary does not
            // lose one: 0.5 s is stored as 500000000.
            const auto ns = static_cast<std::uint64_t>(std::llround(f.time * 1e9));
            std::memcpy(record.data(), &ns, 8);
        } else {
            std::memcpy(record.data(), &f.time, 8);
        }
        record[8] = static_cast<std::uint8_t>(f.channel + 1);
        const std::uint32_t id = f.id & 0x1FFFFFFF;
        std::memcpy(&record[9], &id, 4);
        record[13] = static_cast<std::uint8_t>((f.extended ? 1 : 0) | (f.tx ? 2 : 0) | (f.fd ? 4 : 0) |
                                               (f.brs ? 8 : 0) | (f.esi ? 16 : 0));
        record[14] = f.dlc;
        // The full payload size, even where fewer bytes fit in the record below.
        record[15] = static_cast<std::uint8_t>(f.data.size());
        if (g.payload_channel_index >= 0) {
            if (layout.payload == Mf4Payload::in_record) {
                // Copies no more than the record has room for, 8 or 64 bytes; a shorter payload
                // leaves zeros behind it.
                std::copy(f.data.begin(), f.data.begin() + std::min<std::ptrdiff_t>(g.record_size - 16, f.data.size()),
                          record.begin() + 16);
            } else {
                std::memcpy(&record[16], &payload_offset, 8);
            }
        }
        out.insert(out.end(), record.begin(), record.end());
        if (layout.payload_after_frame) out.insert(out.end(), payload_record.begin(), payload_record.end());
        ++g.cycles;
    }
    // The LIN record goes in after all the frames of its data group, since it has no place in the
    // list of frames.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g].lin) continue;
        std::vector<std::uint8_t>& out = records[data_group_of[g]];
        put_id(out, groups[g].record_id, id_sizes[data_group_of[g]]);
        std::vector<std::uint8_t> record(groups[g].record_size, 0);
        const double t = 0.5;
        std::memcpy(record.data(), &t, 8);
        record[8] = 0x11;
        out.insert(out.end(), record.begin(), record.end());
        groups[g].cycles = 1;
    }
    if (layout.cut_last_record && !records.empty()) {
        std::vector<std::uint8_t>& last = records.back();
        // The id is whole and only the record after it is cut: a record of 24 bytes leaves 12. The
        // cycle count stays as it is, as this is not a complete record.
        put_id(last, groups[data_groups.back().front()].record_id, id_sizes.back());
        last.insert(last.end(), groups[data_groups.back().front()].record_size / 2, 0xAB);
    }

    Mf4Builder b;
    // The header at offset 64, right after the identification block.
    std::vector<std::uint8_t> hd;
    append(hd, layout.start_ns);
    append(hd, static_cast<std::int16_t>(layout.tz_offset_minutes));
    append(hd, static_cast<std::int16_t>(layout.dst_offset_minutes));
    append(hd, static_cast<std::uint8_t>((layout.local_time ? 1 : 0) | (layout.offsets_valid ? 2 : 0)));
    hd.insert(hd.end(), {0, 0, 0});
    append(hd, 0.0);
    append(hd, 0.0);
    // Must be the first block written, to land at offset 64. Its links start at 0; the first is
    // patched once the data groups exist.
    const std::uint64_t header = b.block("##HD", {0, 0, 0, 0, 0, 0}, hd);
    // Signal data blocks first, so the payload channels can link them.
    for (std::size_t g = 0; g < can_groups; ++g) {
        if (layout.payload != Mf4Payload::signal_data || groups[g].payload_channel_index < 0) continue;
        // The payload channel is a member of the frame channel, which follows the master, or else
        // stands directly in the group's list.
        std::vector<Mf4Channel>& owner = groups[g].frame_group ? groups[g].channels[1].members : groups[g].channels;
        const std::size_t index =
            static_cast<std::size_t>(groups[g].payload_channel_index) + (groups[g].frame_group ? 0 : 1);
        owner[index].data_link = signal_data[g].empty() ? 0 : b.block("##SD", {}, signal_data[g]);
    }
    std::vector<std::uint64_t> dg_blocks(data_groups.size());
    // Backwards in both loops, so that the next data group and the next channel group already have
    // offsets to link to.
    for (std::size_t d = data_groups.size(); d-- > 0;) {
        std::uint64_t next_cg = 0;
        for (std::size_t k = data_groups[d].size(); k-- > 0;) {
            Mf4Group& g = groups[data_groups[d][k]];
            // A variable-length group comes after its own in the list, so it is written first.
            if (g.vlsd_group != SIZE_MAX) {
                // The link has to be in place before write_channels() runs just below, and the
                // payload group's block offset is known by now because that group sits later in
                // the list.
                std::vector<Mf4Channel>& owner = g.frame_group ? g.channels[1].members : g.channels;
                owner[static_cast<std::size_t>(g.payload_channel_index) + (g.frame_group ? 0 : 1)].data_link =
                    groups[g.vlsd_group].block;
            }
            const std::uint64_t channels = write_channels(b, g.channels);
            std::vector<std::uint8_t> data;
            append(data, g.record_id);
            append(data, layout.finalized ? g.cycles : std::uint64_t{0});
            append(data, static_cast<std::uint16_t>(g.vlsd ? 1 : 2));  // VLSD or bus event
            append(data, std::uint16_t{0});
            append(data, std::uint32_t{0});
            append(data, g.vlsd ? std::uint32_t{0} : g.record_size);
            append(data, std::uint32_t{0});
            g.block = b.block("##CG", {next_cg, channels, b.text(g.name), 0, 0, 0}, data);
            next_cg = g.block;
        }
        std::vector<std::uint8_t> data{static_cast<std::uint8_t>(id_sizes[d]), 0, 0, 0, 0, 0, 0, 0};
        dg_blocks[d] = b.block("##DG", {d + 1 < data_groups.size() ? dg_blocks[d + 1] : 0, next_cg, 0, 0}, data);
    }
    // The header was written before any data group, so its first link is filled in now.
    b.patch_link(header, 0, dg_blocks.empty() ? 0 : dg_blocks.front());

    // The data blocks last, the last one of an unfinalized file at the very end.
    for (std::size_t d = 0; d < data_groups.size(); ++d) {
        // The width for transposing is one record of the data group's first channel group with its
        // id. Where records of other sizes are mixed in, rows no longer match records, but the
        // transposition can still be undone.
        const std::uint32_t columns = groups[data_groups[d].front()].record_size + id_sizes[d];
        const bool last_unfinalized = !layout.finalized && d + 1 == data_groups.size();
        // Link 2 of a data group leads to its data and stays 0 when there are no records. Nothing
        // may be appended after this loop: an unfinalized last block states only its header, so
        // its data is taken to run to the end of the file.
        b.patch_link(dg_blocks[d], 2, write_data(b, records[d], layout, columns, last_unfinalized));
    }
    std::vector<std::uint8_t>& out = b.bytes();
    // Identification block, then the header at offset 64.
    std::memcpy(out.data(), layout.finalized ? "MDF     " : "UnFinMF ", 8);
    // Four spaces are added so that at least 8 bytes can be copied: "4.10" fills the field exactly
    // with them.
    const std::string version = std::to_string(layout.version / 100) + "." + std::to_string(layout.version % 100);
    std::memcpy(out.data() + 8, (version + "    ").c_str(), 8);
    std::memcpy(out.data() + 16, "tolvane ", 8);
    std::memcpy(out.data() + 28, &layout.version, 2);
    if (!layout.finalized) {
        const std::uint16_t flags = 1;  // cycle counters not updated
        std::memcpy(out.data() + 60, &flags, 2);
    }
    return out;
}

// Builds the whole file in memory, then replaces whatever the path held. Throws std::runtime_error
// if the file cannot be opened or the write fails.
inline void write_mf4_file(const std::string& path, const std::vector<Mf4Frame>& frames, const Mf4Layout& layout) {
    const std::vector<std::uint8_t> bytes = write_mf4(frames, layout);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tolvane::test
