#pragma once
// The bytes of one data group (or of one signal data stream) as one sequence, read through
// its data block, compressed block, data list or header list, a piece at a time.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "log_readers/mf4_file.hpp"

struct libdeflate_decompressor;

namespace tolvane {

// One stored piece of the sequence.
struct Mf4Piece {
    std::uint64_t data_offset = 0;  // in the file, after the block header (and the DZ fields)
    std::uint64_t stored_length = 0;
    std::uint64_t length = 0;  // once unpacked
    std::uint8_t zip_type = 0;
    std::uint32_t zip_parameter = 0;
    bool packed = false;
    std::uint64_t block_offset = 0;  // for messages
};

// The pieces behind `link` (DT, SD, DZ, DL or HL), in order; `plain_ids` names the plain
// block kind expected ("DT" for records, "SD" for signal data).
std::vector<Mf4Piece> mf4_pieces(const Mf4File& file, std::uint64_t link, const char* plain_id);

namespace detail {

// Leaves the bytes a vector grows by as they are: they are overwritten at once by a read or
// an inflation, and zeroing megabytes first would cost as much as inflating them.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {                               // NOLINT(readability-identifier-naming): the allocator's own name
        using other = UninitializedAllocator<U>;  // NOLINT(readability-identifier-naming)
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

}  // namespace detail

class Mf4InflateAhead;

// Reads a compressed piece and unpacks it into `out` (piece.length bytes); `stored` and
// `scratch` are the caller's reusable buffers. Damage raises the file's value error.
void unpack_mf4_piece(const Mf4File& file, const Mf4Piece& piece, libdeflate_decompressor* inflater, std::uint8_t* out,
                      std::vector<std::uint8_t>& stored, std::vector<std::uint8_t>& scratch);

class Mf4Stream {
public:
    Mf4Stream(const Mf4File& file, std::vector<Mf4Piece> pieces);
    ~Mf4Stream();
    Mf4Stream(Mf4Stream&&) noexcept;
    Mf4Stream& operator=(Mf4Stream&&) = delete;
    Mf4Stream(const Mf4Stream&) = delete;

    // `size` bytes at the current place, contiguous, and moves past them; null when fewer
    // remain (then `remaining` tells how many there were, and the stream is at its end).
    const std::uint8_t* take(std::size_t size, std::size_t& remaining);
    // Moves past `size` bytes; false when fewer remain.
    bool skip(std::uint64_t size);
    // Back to the start.
    void rewind();
    // Compressed pieces from now on are inflated ahead on a thread of their own; false when
    // the stream has fewer than two or the thread cannot start (then they are inflated here).
    bool inflate_ahead();
    // Position in the whole sequence, and the file offset of the piece being read.
    std::uint64_t position() const { return position_; }
    std::uint64_t file_offset() const;
    // Bytes of the file consumed so far, for progress.
    std::uint64_t consumed() const { return consumed_; }

private:
    bool load_next_piece();

    const Mf4File& file_;
    std::vector<Mf4Piece> pieces_;
    std::size_t next_piece_ = 0;
    std::uint64_t piece_read_ = 0;  // of a plain piece, bytes taken into the buffer so far
    std::vector<std::uint8_t, detail::UninitializedAllocator<std::uint8_t>> buffer_;
    std::size_t begin_ = 0;               // unread bytes are buffer_[begin_, end)
    std::vector<std::uint8_t> unpacked_;  // a transposed piece before it is put back in rows
    std::uint64_t position_ = 0;
    std::uint64_t consumed_ = 0;
    libdeflate_decompressor* inflater_ = nullptr;
    std::vector<std::uint8_t> stored_;  // a compressed piece as read
    std::unique_ptr<Mf4InflateAhead> ahead_;
};

}  // namespace tolvane
