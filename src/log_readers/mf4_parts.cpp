/*
 * Splits the record bytes of fixed-size data groups into position ranges and turns each range back
 * into frames. Pieces are gathered first, since their order gives every byte its position in the
 * unpacked data group; planning then cuts those positions into adjoining parts without regard to
 * record borders. A reader loads one part at a time, finds the first record border by arithmetic
 * on the stride, and steps through the whole records, leaving the cut ends as head and tail.
 * Contents and plan are shared read-only by reference, while each reader changes only its own
 * buffers and inflater.
 */
#include "log_readers/mf4_parts.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "log_readers/mf4_records.hpp"

namespace tolvane {
namespace {

// Records larger than this are read by the stream, which takes them whole.
constexpr std::uint64_t kLargestCutRecord = 1u << 16;
// Capacity up to 8 MiB stays allocated between parts, however small the next one is.
constexpr std::size_t kKeptBuffer = 8u << 20;

// The size of each record of `group`, record id included, when its records can be found by
// position alone; 0 otherwise.
std::uint32_t fixed_stride(const Mf4DataGroup& group) {
    // With several groups the size of a record depends on its id, so record borders could be found
    // only by reading from the start.
    if (group.groups.size() != 1) return 0;
    const Mf4Group& only = group.groups.front();
    if (!is_mf4_can_group(only.kind) || only.record_size == 0) return 0;
    if (only.payload != Mf4Payload::none && only.payload != Mf4Payload::in_record) return 0;
    // Summed in 64 bits, so that a record size near the 32-bit limit cannot wrap round and pass
    // the size check.
    const std::uint64_t stride = std::uint64_t{group.record_id_size} + only.record_size;
    return stride <= kLargestCutRecord ? static_cast<std::uint32_t>(stride) : 0;
}

}  // namespace

std::vector<std::vector<Mf4Piece>> mf4_record_pieces(const Mf4File& file, const Mf4Contents& contents) {
    std::vector<std::vector<Mf4Piece>> pieces;
    for (const Mf4DataGroup& group : contents.data_groups) pieces.push_back(mf4_pieces(file, group.data_link, "DT"));
    if (!file.finalized()) {
        // A logger still writing has not stated the length of its last block: it runs to the end.
        Mf4Piece* last = nullptr;
        // Data groups need not lie in the file in their own order, so the last piece is sought by
        // file offset across all of them. If it is compressed, its lengths stay as stated.
        for (auto& list : pieces)
            for (Mf4Piece& piece : list)
                if (!last || piece.data_offset > last->data_offset) last = &piece;
        if (last && !last->packed) last->length = last->stored_length = file.size() - last->data_offset;
    }
    return pieces;
}

std::optional<Mf4PartPlan> plan_mf4_parts(const Mf4Contents& contents, std::vector<std::vector<Mf4Piece>> pieces,
                                          std::uint64_t part_bytes) {
    // With 0 the step below would always be 0 and the loop over a piece would never end.
    part_bytes = std::max<std::uint64_t>(part_bytes, 1);
    Mf4PartPlan plan;
    for (std::size_t g = 0; g < contents.data_groups.size(); ++g) {
        const std::uint32_t stride = fixed_stride(contents.data_groups[g]);
        // One unsuitable data group rejects the whole plan, not just its own parts.
        if (stride == 0) return std::nullopt;
        plan.strides.push_back(stride);
        std::vector<std::uint64_t>& positions = plan.positions.emplace_back();
        Mf4Part part{.data_group = g};
        std::uint64_t position = 0;
        // Ends the open part and starts an empty one at the same position, so the parts of a data
        // group leave no gap and never overlap.
        const auto close = [&](std::size_t next_piece) {
            plan.unpacked_bytes += part.end - part.begin;
            plan.parts.push_back(part);
            part = Mf4Part{.data_group = g, .first_piece = next_piece, .begin = part.end, .end = part.end};
        };
        for (std::size_t i = 0; i < pieces[g].size(); ++i) {
            const Mf4Piece& piece = pieces[g][i];
            positions.push_back(position);
            position += piece.length;
            if (part.end == part.begin) part.first_piece = i;
            if (piece.packed) {                              // a compressed block unpacks whole, into one part
                if (piece.length == 0) return std::nullopt;  // it would belong to no part, unchecked
                part.end += piece.length;
                part.stored_bytes += piece.stored_length;
                part.end_piece = i + 1;
                if (part.end - part.begin >= part_bytes) close(i + 1);
                continue;
            }
            // A piece stored unpacked may be cut anywhere, even inside a record. With parts of 100
            // bytes, a piece of 250 gives [0, 100) and [100, 200), and leaves [200, 250) open for
            // the next piece to fill. A full part is closed at once, so the step is never 0.
            for (std::uint64_t done = 0; done < piece.length;) {
                const std::uint64_t step = std::min(piece.length - done, part_bytes - (part.end - part.begin));
                part.end += step;
                part.stored_bytes += step;
                part.end_piece = i + 1;
                done += step;
                if (part.end - part.begin >= part_bytes) close(done < piece.length ? i : i + 1);
            }
        }
        if (part.end > part.begin) close(pieces[g].size());
    }
    plan.pieces = std::move(pieces);
    return plan;
}

void read_mf4_record(const Mf4File& file, const Mf4DataGroup& group, const std::uint8_t* record, std::uint64_t index,
                     double start_timestamp, std::uint64_t offset, LogMessage& message, double& time) {
    const Mf4Group& only = group.groups.front();
    if (group.record_id_size > 0) {
        std::uint64_t id = 0;
        // Fills the low bytes of a zeroed integer, which takes a little-endian host and an id of
        // at most 8 bytes.
        std::memcpy(&id, record, group.record_id_size);
        if (id != only.record_id)
            file.fail("记录 ID " + std::to_string(id) + " 不属于任何通道组", {"mf4_unknown_record_id", {{"id", id}}},
                      offset);
        // Field offsets count from the byte after the record id.
        record += group.record_id_size;
    }
    const Mf4FrameFields fields = read_mf4_frame_fields(
        file, only, record, index, start_timestamp, [offset] { return offset; }, message);
    time = fields.time;
    // The remote flag is read only after the frame fields have been put into the message. Setting
    // empty data drops the bytes of an earlier frame when the caller reuses the message.
    if (message.is_remote_frame || only.payload == Mf4Payload::none) {
        message.set_data({});
    } else {
        const std::size_t available = only.data_bytes.bit_count / 8;
        message.set_data(
            {record + only.data_bytes.byte_offset, std::min({available, fields.payload_limit, std::size_t{64}})});
    }
    if (only.dlc.present()) message.dlc = fields.dlc;
}

// Contents and plan are kept as references, so both must outlive the reader.
Mf4PartReader::Mf4PartReader(const std::string& path, const Mf4Contents& contents, const Mf4PartPlan& plan,
                             double start_timestamp)
    : file_(path), contents_(contents), plan_(plan), start_timestamp_(start_timestamp) {}

Mf4PartReader::~Mf4PartReader() {
    if (inflater_) libdeflate_free_decompressor(inflater_);
}

// Replaces the buffer that head and tail point into, so the caller must have used or copied those
// of the previous part first.
void Mf4PartReader::load(const Mf4Part& part) {
    const std::vector<Mf4Piece>& pieces = plan_.pieces[part.data_group];
    const std::vector<std::uint64_t>& positions = plan_.positions[part.data_group];
    const auto size = static_cast<std::size_t>(part.end - part.begin);
    // A huge compressed block's room is not kept for the small ones after it.
    if (buffer_.capacity() > std::max<std::size_t>(2 * size, kKeptBuffer)) decltype(buffer_)().swap(buffer_);
    buffer_.resize(size);
    block_offset_ = part.first_piece < pieces.size() ? pieces[part.first_piece].block_offset : 0;
    for (std::size_t i = part.first_piece; i < part.end_piece; ++i) {
        const Mf4Piece& piece = pieces[i];
        // Only the overlap of piece and part is read: for a piece at [0, 250) and the part [100,
        // 200), 100 bytes from 100 bytes into the piece.
        const std::uint64_t from = std::max(positions[i], part.begin);
        const std::uint64_t to = std::min(positions[i] + piece.length, part.end);
        if (from >= to) continue;
        std::uint8_t* out = buffer_.data() + (from - part.begin);
        if (piece.packed) {  // planned whole into the part
            if (!inflater_) inflater_ = libdeflate_alloc_decompressor();
            if (!inflater_) throw std::bad_alloc();
            unpack_mf4_piece(file_, piece, inflater_, out, stored_, scratch_);
        } else {
            file_.read_at(piece.data_offset + (from - positions[i]), out, static_cast<std::size_t>(to - from));
        }
    }
    group_ = &contents_.data_groups[part.data_group];
    stride_ = plan_.strides[part.data_group];
    // Rounds the part's begin up to a record border. With a stride of 24 and the part [100, 200),
    // the first record starts at 120 and has index 5; the head is 20 bytes, three whole records
    // take 72 and the tail is 8. In the part [100, 110) no record begins, so all 10 bytes are
    // head.
    const std::uint64_t first = (part.begin + stride_ - 1) / stride_ * stride_;
    const auto head_size = static_cast<std::size_t>(std::min(first, part.end) - part.begin);
    const std::size_t whole = (buffer_.size() - head_size) / stride_ * stride_;
    head_ = {buffer_.data(), head_size};
    next_ = head_size;
    records_end_ = head_size + whole;
    tail_ = {buffer_.data() + records_end_, buffer_.size() - records_end_};
    index_ = first / stride_;
}

// Before the first load both offsets are 0, so this returns false. Errors in any record name the
// block of the part's first piece, even if the record lies in a later one.
bool Mf4PartReader::next(LogMessage& message, double& time) {
    if (next_ == records_end_) return false;
    read_mf4_record(file_, *group_, buffer_.data() + next_, index_++, start_timestamp_, block_offset_, message, time);
    next_ += stride_;
    return true;
}

}  // namespace tolvane
