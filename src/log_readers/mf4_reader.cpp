#include "log_readers/mf4_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "common/platform/local_time.hpp"
#include "common/worker_threads.hpp"
#include "log_readers/mf4_parts.hpp"
#include "log_readers/mf4_records.hpp"

namespace tolvane {
namespace {

// A variable-length record larger than this is damage: a CAN payload has 64 bytes.
constexpr std::uint32_t kMaxVariableRecord = 1u << 20;
// Payloads read from a variable-length group and not yet claimed by their frames.
constexpr std::size_t kMaxPendingPayloads = 1u << 16;
// Bytes of frames waiting for a payload written after them.
constexpr std::size_t kMaxDeferredBytes = 16u << 20;

struct Payload {
    std::uint64_t offset = 0;
    std::uint8_t length = 0;
    std::array<std::uint8_t, 64> bytes{};
};

}  // namespace

// One data group being read, one frame ahead.
struct Mf4Reader::Cursor {
    Cursor(const Mf4File& source, const Mf4DataGroup& group, std::vector<Mf4Piece> pieces)
        : file(source),
          data_group(group),
          stream(source, std::move(pieces)),
          indices(group.groups.size(), 0),
          variable_offsets(group.groups.size(), 0),
          pending(group.groups.size()) {
        for (std::size_t i = 0; i < group.groups.size(); ++i) {
            const std::uint64_t id = group.groups[i].record_id;
            if (id < small_ids.size()) small_ids[id] = static_cast<int>(i);
            by_id.emplace(id, i);
            const Mf4Group& g = group.groups[i];
            if (g.payload == Mf4Payload::signal_data)
                signal_streams.emplace(i, Mf4Stream(source, mf4_pieces(source, g.payload_link, "SD")));
        }
    }

    // Reads up to the next CAN frame into `out`; false at the end of the data.
    bool advance(double start_timestamp, bool& cut, LogMessage& out) {
        const std::uint8_t id_size = data_group.record_id_size;
        for (;;) {
            if (deferred_head < deferred.size() && payload_read(deferred[deferred_head])) {
                const Deferred& next = deferred[deferred_head++];
                fill(data_group.groups[next.group], deferred_bytes.data() + next.begin, next.index, start_timestamp,
                     out);
                if (deferred_head == deferred.size()) clear_deferred();
                return true;
            }
            std::size_t remaining = 0;
            std::size_t index = 0;
            if (id_size > 0) {
                const std::uint8_t* raw_id = stream.take(id_size, remaining);
                if (!raw_id) return finish(remaining > 0, cut);
                std::uint64_t id = 0;
                std::memcpy(&id, raw_id, id_size);
                if (id < small_ids.size() && small_ids[id] >= 0) {
                    index = static_cast<std::size_t>(small_ids[id]);
                } else {
                    const auto found = by_id.find(id);
                    if (found == by_id.end())
                        file.fail("记录 ID " + std::to_string(id) + " 不属于任何通道组",
                                  {"mf4_unknown_record_id", {{"id", id}}}, stream.file_offset());
                    index = found->second;
                }
            }
            const Mf4Group& group = data_group.groups[index];
            // Records of no bytes without record ids would never end.
            if (id_size == 0 && group.record_size == 0 && group.kind != Mf4GroupKind::signal_data) return false;
            if (group.kind == Mf4GroupKind::signal_data) {
                if (!read_variable_record(index)) return finish(true, cut);
                continue;
            }
            const std::uint8_t* record = stream.take(group.record_size, remaining);
            if (!record) return finish(id_size > 0 || remaining > 0, cut);
            const std::uint64_t record_index = indices[index]++;
            if (!is_mf4_can_group(group.kind)) continue;
            // A logger may write a frame's variable-length payload after the frame: the frame
            // waits for it, and the frames after it wait in turn, so the order stays the file's.
            const Deferred frame{index, record_index, 0, group.record_size};
            if (deferred_head < deferred.size() || !payload_read(frame, record)) {
                defer(frame, record);
                continue;
            }
            fill(group, record, record_index, start_timestamp, out);
            return true;
        }
    }

    // A frame read while it, or a frame before it, waits for its payload.
    struct Deferred {
        std::size_t group = 0;
        std::uint64_t index = 0;  // of the record in its group
        std::size_t begin = 0;    // of its bytes in deferred_bytes
        std::uint32_t size = 0;
    };

    // Whether the variable-length payload the frame points to has been read (or passed).
    bool payload_read(const Deferred& frame, const std::uint8_t* record) const {
        const Mf4Group& group = data_group.groups[frame.group];
        if (group.payload != Mf4Payload::vlsd_group) return true;
        return group.data_bytes.raw_integer(record) < variable_offsets[group.payload_group];
    }
    bool payload_read(const Deferred& frame) const { return payload_read(frame, deferred_bytes.data() + frame.begin); }

    void defer(Deferred frame, const std::uint8_t* record) {
        if (deferred.size() - deferred_head >= kMaxPendingPayloads ||
            deferred_bytes.size() + frame.size > kMaxDeferredBytes)
            file.fail("变长数据缺失", {"mf4_signal_data_missing"}, stream.file_offset());
        frame.begin = deferred_bytes.size();
        deferred_bytes.insert(deferred_bytes.end(), record, record + frame.size);
        deferred.push_back(frame);
    }
    void clear_deferred() {
        deferred.clear();
        deferred_bytes.clear();
        deferred_head = 0;
    }

    // The end of the data: frames still waiting never got their payload. A logger still
    // writing may not yet have written the last frame's; more frames waiting are damage.
    bool finish(bool partial, bool& cut) {
        if (deferred_head < deferred.size()) {
            if (file.finalized() || deferred.size() - deferred_head > 1)
                file.fail("变长数据缺失", {"mf4_signal_data_missing"}, stream.file_offset());
            cut = true;
            clear_deferred();
        }
        return at_end(partial, cut);
    }

    bool at_end(bool partial, bool& cut) const {
        if (partial) {
            if (file.finalized()) file.fail("截断：最后一条记录不完整", {"mf4_record_cut"}, stream.file_offset());
            cut = true;
        }
        return false;
    }

    // False when the data ends inside the record.
    bool read_variable_record(std::size_t index) {
        std::size_t remaining = 0;
        const std::uint8_t* raw_length = stream.take(4, remaining);
        if (!raw_length) return false;
        std::uint32_t length = 0;
        std::memcpy(&length, raw_length, 4);
        if (length > kMaxVariableRecord)
            file.fail("变长记录过大（" + std::to_string(length) + " 字节）",
                      {"mf4_variable_record_too_large", {{"size", length}}}, stream.file_offset());
        const std::uint8_t* bytes = stream.take(length, remaining);
        if (!bytes) return false;
        std::deque<Payload>& queue = pending[index];
        if (queue.size() >= kMaxPendingPayloads) queue.pop_front();
        Payload& payload = queue.emplace_back();
        payload.offset = variable_offsets[index];
        payload.length = static_cast<std::uint8_t>(std::min<std::uint32_t>(length, 64));
        std::memcpy(payload.bytes.data(), bytes, payload.length);
        variable_offsets[index] += 4 + std::uint64_t{length};
        return true;
    }

    // The payload of a frame, into `out` with at most `limit` bytes.
    void read_payload(const Mf4Group& group, std::size_t index, const std::uint8_t* record, std::size_t limit,
                      LogMessage& out) {
        switch (group.payload) {
            case Mf4Payload::none: out.set_data({}); return;
            case Mf4Payload::in_record: {
                const std::size_t available = group.data_bytes.bit_count / 8;
                out.set_data({record + group.data_bytes.byte_offset, std::min({available, limit, std::size_t{64}})});
                return;
            }
            case Mf4Payload::signal_data: {
                const std::uint64_t offset = group.data_bytes.raw_integer(record);
                Mf4Stream& signals = signal_streams.at(index);
                if (offset < signals.position()) signals.rewind();
                std::size_t remaining = 0;
                const std::uint8_t* raw_length = nullptr;
                if (signals.skip(offset - signals.position())) raw_length = signals.take(4, remaining);
                if (!raw_length) file.fail("变长数据缺失", {"mf4_signal_data_missing"}, group.payload_link);
                std::uint32_t length = 0;
                std::memcpy(&length, raw_length, 4);
                if (length > kMaxVariableRecord)
                    file.fail("变长记录过大（" + std::to_string(length) + " 字节）",
                              {"mf4_variable_record_too_large", {{"size", length}}}, group.payload_link);
                const std::uint8_t* bytes = signals.take(length, remaining);
                if (!bytes) file.fail("变长数据缺失", {"mf4_signal_data_missing"}, group.payload_link);
                out.set_data({bytes, std::min({std::size_t{length}, limit, std::size_t{64}})});
                return;
            }
            case Mf4Payload::vlsd_group: {
                const std::uint64_t offset = group.data_bytes.raw_integer(record);
                std::deque<Payload>& queue = pending[group.payload_group];
                while (!queue.empty() && queue.front().offset < offset) queue.pop_front();
                if (queue.empty() || queue.front().offset != offset)
                    file.fail("变长数据缺失", {"mf4_signal_data_missing"}, stream.file_offset());
                const Payload& payload = queue.front();
                out.set_data({payload.bytes.data(), std::min<std::size_t>(payload.length, limit)});
                queue.pop_front();
                return;
            }
        }
    }

    void fill(const Mf4Group& group, const std::uint8_t* record, std::uint64_t index, double start_timestamp,
              LogMessage& m) {
        const std::size_t group_index = static_cast<std::size_t>(&group - data_group.groups.data());
        const Mf4FrameFields fields = read_mf4_frame_fields(
            file, group, record, index, start_timestamp, [this] { return stream.file_offset(); }, m);
        time = fields.time;
        if (m.is_remote_frame) {
            m.set_data({});
        } else {
            read_payload(group, group_index, record, fields.payload_limit, m);
        }
        if (group.dlc.present()) m.dlc = fields.dlc;
    }

    const Mf4File& file;
    const Mf4DataGroup& data_group;
    Mf4Stream stream;
    std::unordered_map<std::uint64_t, std::size_t> by_id;
    std::vector<int> small_ids = std::vector<int>(256, -1);  // the common ids, without a hash
    std::vector<std::uint64_t> indices;                      // records read so far, per group
    std::vector<std::uint64_t> variable_offsets;             // of each variable-length group's next record
    std::vector<std::deque<Payload>> pending;
    std::unordered_map<std::size_t, Mf4Stream> signal_streams;
    std::vector<Deferred> deferred;  // from deferred_head on, oldest first
    std::size_t deferred_head = 0;
    std::vector<std::uint8_t> deferred_bytes;
    LogMessage ahead;
    double time = 0.0;
    bool has_ahead = false;
    std::size_t order = 0;  // of its data group in the file
};

namespace {

// Whether `a`'s frame ahead comes before `b`'s: the earlier, at equal times the earlier group.
bool comes_before(const Mf4Reader::Cursor* a, const Mf4Reader::Cursor* b) {
    return a->time < b->time || (a->time == b->time && a->order < b->order);
}

// Moves the heap's first cursor down to its place after its frame ahead changed.
void sift_down(std::vector<Mf4Reader::Cursor*>& heap) {
    Mf4Reader::Cursor* const moved = heap.front();
    const std::size_t size = heap.size();
    std::size_t at = 0;
    for (;;) {
        std::size_t child = 2 * at + 1;
        if (child >= size) break;
        if (child + 1 < size && comes_before(heap[child + 1], heap[child])) ++child;
        if (!comes_before(heap[child], moved)) break;
        heap[at] = heap[child];
        at = child;
    }
    heap[at] = moved;
}

}  // namespace

Mf4Reader::Mf4Reader(std::string path) : Mf4Reader(std::move(path), worker_threads() - 1) {}

Mf4Reader::Mf4Reader(std::string path, unsigned inflate_workers)
    : file_(std::move(path)), contents_(read_mf4_contents(file_)) {
    start_timestamp_ = platform::epoch_from_local(contents_.header.start);
    std::vector<std::vector<Mf4Piece>> pieces = mf4_record_pieces(file_, contents_);
    for (std::size_t i = 0; i < contents_.data_groups.size(); ++i) {
        cursors_.push_back(std::make_unique<Cursor>(file_, contents_.data_groups[i], std::move(pieces[i])));
    }
    for (const auto& cursor : cursors_)
        if (inflate_workers > 0 && cursor->stream.inflate_ahead()) --inflate_workers;
    // One data group is read straight into the caller's message; several one frame ahead each.
    // Several are kept in a heap, earliest frame first.
    if (cursors_.size() > 1) {
        for (std::size_t i = 0; i < cursors_.size(); ++i) {
            Cursor& cursor = *cursors_[i];
            cursor.order = i;
            cursor.has_ahead = cursor.advance(start_timestamp_, cut_last_record_, cursor.ahead);
            if (cursor.has_ahead) earliest_.push_back(&cursor);
        }
        const auto comes_after = [](const Cursor* a, const Cursor* b) { return comes_before(b, a); };
        std::make_heap(earliest_.begin(), earliest_.end(), comes_after);
    }
}

Mf4Reader::~Mf4Reader() = default;

bool Mf4Reader::next(LogMessage& message) {
    if (cursors_.size() == 1) {
        Cursor& only = *cursors_.front();
        if (!only.advance(start_timestamp_, cut_last_record_, message)) return false;
        time_ = only.time;
        return true;
    }
    if (earliest_.empty()) return false;
    Cursor& earliest = *earliest_.front();
    message = earliest.ahead;
    time_ = earliest.time;
    earliest.has_ahead = earliest.advance(start_timestamp_, cut_last_record_, earliest.ahead);
    if (!earliest.has_ahead) {
        earliest_.front() = earliest_.back();
        earliest_.pop_back();
    }
    if (!earliest_.empty()) sift_down(earliest_);
    return true;
}

std::uint64_t Mf4Reader::position() const {
    std::uint64_t consumed = 0;
    for (const auto& cursor : cursors_) consumed += cursor->stream.consumed();
    return consumed;
}

DateTime read_mf4_start_time(const std::string& path) { return read_mf4_header(Mf4File(path)).start; }

}  // namespace tolvane
