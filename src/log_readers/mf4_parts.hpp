#pragma once
// The records of MDF 4 data groups cut into parts by their position, so that workers can read
// the parts at once, each with a file handle of its own. Only a data group of one CAN group
// whose payload is in its records can be cut so: its records all have one size. A record cut
// at a part's end is left in pieces (the part's tail and the next one's head) for the caller
// to join.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "log_readers/log_message.hpp"
#include "log_readers/mf4_data.hpp"
#include "log_readers/mf4_file.hpp"
#include "log_readers/mf4_layout.hpp"

struct libdeflate_decompressor;

namespace tolvane {

// The record pieces of each data group, in order; the last block of an unfinalized file runs
// to the end of the file, as a logger still writing leaves it.
std::vector<std::vector<Mf4Piece>> mf4_record_pieces(const Mf4File& file, const Mf4Contents& contents);

struct Mf4Part {
    std::size_t data_group = 0;
    std::size_t first_piece = 0;  // the pieces [first_piece, end_piece) of the data group
    std::size_t end_piece = 0;
    std::uint64_t begin = 0;  // positions [begin, end) in the data group's unpacked bytes
    std::uint64_t end = 0;
    std::uint64_t stored_bytes = 0;  // of the file, for progress
};

struct Mf4PartPlan {
    std::vector<std::vector<Mf4Piece>> pieces;          // by data group
    std::vector<std::vector<std::uint64_t>> positions;  // of each piece's first unpacked byte
    std::vector<std::uint32_t> strides;                 // record id and record, by data group
    std::vector<Mf4Part> parts;                         // data group by data group, in order
    std::uint64_t unpacked_bytes = 0;                   // of every part
};

// Parts of about `part_bytes` each (a compressed block is never cut), or none when a data
// group holds records of several sizes, variable-length data or payloads outside its records.
std::optional<Mf4PartPlan> plan_mf4_parts(const Mf4Contents& contents, std::vector<std::vector<Mf4Piece>> pieces,
                                          std::uint64_t part_bytes);

// Reads the record at `record` (its record id first), the `index`th of its data group's only
// group, into `message` and its time since the start. A record id of another group and a
// time that is no number raise the file's value error at `offset`.
void read_mf4_record(const Mf4File& file, const Mf4DataGroup& group, const std::uint8_t* record, std::uint64_t index,
                     double start_timestamp, std::uint64_t offset, LogMessage& message, double& time);

// One worker's reader of parts: a file handle, an inflater and a buffer of its own.
class Mf4PartReader {
public:
    Mf4PartReader(const std::string& path, const Mf4Contents& contents, const Mf4PartPlan& plan,
                  double start_timestamp);
    ~Mf4PartReader();
    Mf4PartReader(const Mf4PartReader&) = delete;
    Mf4PartReader& operator=(const Mf4PartReader&) = delete;

    // Reads the bytes of `part`; damage raises the file's value error.
    void load(const Mf4Part& part);
    // The bytes before the part's first record (the end of a record begun before it; the
    // whole part when no record begins in it) and after its last whole record.
    std::span<const std::uint8_t> head() const { return head_; }
    std::span<const std::uint8_t> tail() const { return tail_; }
    // The part's next whole record as a frame; false after the last.
    bool next(LogMessage& message, double& time);

private:
    Mf4File file_;
    const Mf4Contents& contents_;
    const Mf4PartPlan& plan_;
    double start_timestamp_;
    libdeflate_decompressor* inflater_ = nullptr;
    std::vector<std::uint8_t, detail::UninitializedAllocator<std::uint8_t>> buffer_;
    std::vector<std::uint8_t> stored_, scratch_;
    std::span<const std::uint8_t> head_, tail_;
    const Mf4DataGroup* group_ = nullptr;
    std::uint64_t block_offset_ = 0;
    std::size_t stride_ = 0;
    std::size_t next_ = 0;  // in buffer_, of the next record
    std::size_t records_end_ = 0;
    std::uint64_t index_ = 0;  // of the next record in its data group
};

}  // namespace tolvane
