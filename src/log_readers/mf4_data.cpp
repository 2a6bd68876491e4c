/*
 * Presents the data blocks of an MF4 file as one continuous stream of bytes. mf4_pieces follows a
 * link through list blocks and returns the pieces in order, plain or compressed. Mf4Stream loads
 * them into a buffer as take and skip need them, so a record may straddle two pieces. Compressed
 * pieces are unpacked by the stream itself or, after inflate_ahead, by a worker whose results are
 * taken in the same order.
 */
#include "log_readers/mf4_data.hpp"

#include "log_readers/mf4_inflate_ahead.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tolvane {
namespace {

constexpr std::uint64_t kPlainChunk = 1u << 20;
// A compressed block unpacks at once (up to four of them in flight when inflated ahead);
// loggers write a few MiB at most.
constexpr std::uint64_t kMaxUnpackedPiece = 64u << 20;

void add_pieces(const Mf4File& file, std::uint64_t link, const char* plain_id, bool in_list,
                std::vector<Mf4Piece>& pieces) {
    if (link == 0) return;
    const Mf4BlockHeader header = file.read_header(link);
    // Skips the two leading characters of the block id, so "##DT" is compared as "DT".
    const std::string_view id(header.id + 2, 2);
    if (id == plain_id) {
        Mf4Piece piece;
        piece.block_offset = link;
        piece.data_offset = link + 24;
        // A block's length includes its 24-byte header.
        std::uint64_t length = header.length - 24;
        if (length > file.size() - piece.data_offset) {
            // A logger still writing has not yet stated the length of its last block.
            if (file.finalized()) file.fail("块位于文件之外", {"mf4_block_outside"}, link);
            length = file.size() - piece.data_offset;
        }
        piece.stored_length = piece.length = length;
        pieces.push_back(piece);
        return;
    }
    // Behind the header come 24 bytes: the type of the block that was packed, the zip type and its
    // parameter, then the unpacked and the stored length. The compressed data follows at byte 48.
    if (id == "DZ") {
        std::uint8_t fields[24];
        file.read_at(link + 24, fields, sizeof fields);
        Mf4Piece piece;
        piece.block_offset = link;
        piece.packed = true;
        piece.zip_type = fields[2];
        std::memcpy(&piece.zip_parameter, fields + 4, 4);
        std::memcpy(&piece.length, fields + 8, 8);
        std::memcpy(&piece.stored_length, fields + 16, 8);
        piece.data_offset = link + 48;
        if (std::string_view(reinterpret_cast<const char*>(fields), 2) != plain_id)
            file.fail("块类型不符", {"mf4_block_kind"}, link);
        if (piece.zip_type > 1) file.fail("未知的压缩方式", {"mf4_zip_type"}, link);
        // The test for 48 comes first, since the unsigned subtraction after it would wrap for a
        // shorter block.
        if (header.length < 48 || piece.stored_length > header.length - 48 ||
            piece.stored_length > file.size() - piece.data_offset)
            file.fail("块位于文件之外", {"mf4_block_outside"}, link);
        // The unpacked length is the file's own claim and later sizes a buffer, so it is limited
        // before anything is allocated.
        if (piece.length > kMaxUnpackedPiece)
            file.fail("压缩块过大（" + std::to_string(piece.length) + " 字节）",
                      {"mf4_piece_too_large", {{"size", piece.length}}}, link);
        pieces.push_back(piece);
        return;
    }
    // Entries of a list must be data blocks: in_list refuses a list inside a list, which also
    // bounds the recursion.
    if (id == "DL" && !in_list) {
        Mf4ChainGuard guard(file);
        for (std::uint64_t list = link; list != 0;) {
            guard.visit(list);
            const Mf4Block block = file.read_block(list, "DL");
            // Link 0 leads to the next list block, the others to data. An empty link adds nothing.
            for (std::size_t i = 1; i < block.links.size(); ++i)
                add_pieces(file, block.links[i], plain_id, true, pieces);
            list = block.link(0);
        }
        return;
    }
    if (id == "HL" && !in_list) {
        const Mf4Block block = file.read_block(link, "HL");
        const std::uint64_t list = block.link(0);
        // Requiring a DL here keeps a header list from leading to another one, which could
        // otherwise recurse without end.
        if (list != 0 && std::string_view(file.read_header(list).id + 2, 2) != "DL")
            file.fail("块类型不符", {"mf4_block_kind"}, list);
        add_pieces(file, list, plain_id, false, pieces);
        return;
    }
    file.fail("块类型不符", {"mf4_block_kind"}, link);
}

}  // namespace

std::vector<Mf4Piece> mf4_pieces(const Mf4File& file, std::uint64_t link, const char* plain_id) {
    std::vector<Mf4Piece> pieces;
    add_pieces(file, link, plain_id, false, pieces);
    return pieces;
}

// out must have room for piece.length bytes. stored and scratch are working buffers the caller
// keeps between calls to reuse their memory.
void unpack_mf4_piece(const Mf4File& file, const Mf4Piece& piece, libdeflate_decompressor* inflater, std::uint8_t* out,
                      std::vector<std::uint8_t>& stored, std::vector<std::uint8_t>& scratch) {
    stored.resize(static_cast<std::size_t>(piece.stored_length));
    file.read_at(piece.data_offset, stored.data(), stored.size());
    const auto length = static_cast<std::size_t>(piece.length);
    const std::size_t columns = piece.zip_parameter;
    // Data shorter than one row has nothing to transpose and is taken as plain; a column count of
    // 0 would divide by zero below.
    const bool transposed = piece.zip_type == 1 && columns > 0 && length >= columns;
    // Plain deflate unpacks straight into `out`; transposed data goes by a copy.
    if (transposed) scratch.resize(length);
    // Given a place for the size, libdeflate reports success for short output as well, so the size
    // is compared too.
    std::size_t got = 0;
    if (libdeflate_zlib_decompress(inflater, stored.data(), stored.size(), transposed ? scratch.data() : out, length,
                                   &got) != LIBDEFLATE_SUCCESS ||
        got != length)
        file.fail("压缩数据无法解压", {"mf4_uninflatable"}, piece.block_offset);
    if (transposed) {
        // Stored column by column: byte c of every row, then byte c + 1; the rest as it is.
        const std::size_t rows = length / columns;
        // With 3 columns and 8 bytes there are 2 rows: a0 a1 b0 b1 c0 c1 x y becomes a0 b0 c0 a1
        // b1 c1 x y, where x and y are the rest copied below.
        for (std::size_t c = 0; c < columns; ++c)
            for (std::size_t r = 0; r < rows; ++r) out[r * columns + c] = scratch[c * rows + r];
        std::memcpy(out + rows * columns, scratch.data() + rows * columns, length - rows * columns);
    }
}

Mf4Stream::Mf4Stream(const Mf4File& file, std::vector<Mf4Piece> pieces) : file_(file), pieces_(std::move(pieces)) {}

bool Mf4Stream::inflate_ahead() {
    std::size_t packed = 0;
    for (const Mf4Piece& piece : pieces_) packed += piece.packed ? 1 : 0;
    // With fewer than two compressed pieces there is nothing to unpack ahead. The worker begins
    // with the first piece, so it must be started before the stream has moved past one.
    if (packed < 2 || ahead_ || next_piece_ > 0) return false;
    ahead_ = Mf4InflateAhead::start(file_.path(), pieces_);
    return ahead_ != nullptr;
}

Mf4Stream::~Mf4Stream() {
    if (inflater_) libdeflate_free_decompressor(inflater_);
}

// The inflater pointer is taken out of the other stream, or both destructors would free it.
// stored_ and unpacked_ are left behind because they are resized before each use.
Mf4Stream::Mf4Stream(Mf4Stream&& other) noexcept
    : file_(other.file_),
      pieces_(std::move(other.pieces_)),
      next_piece_(other.next_piece_),
      piece_read_(other.piece_read_),
      buffer_(std::move(other.buffer_)),
      begin_(other.begin_),
      position_(other.position_),
      consumed_(other.consumed_),
      inflater_(std::exchange(other.inflater_, nullptr)),
      ahead_(std::move(other.ahead_)) {}

std::uint64_t Mf4Stream::file_offset() const {
    if (pieces_.empty()) return 0;
    const std::size_t piece = next_piece_ == 0 ? 0 : next_piece_ - 1;
    return pieces_[std::min(piece, pieces_.size() - 1)].block_offset;
}

// Adds bytes behind the unread ones and returns true only if there are new ones; false means the
// pieces are used up. It moves the buffer's content, so earlier pointers into it no longer hold.
bool Mf4Stream::load_next_piece() {
    // The unread bytes move to the front; at most one record's worth.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(begin_));
    begin_ = 0;
    while (next_piece_ < pieces_.size()) {
        const Mf4Piece& piece = pieces_[next_piece_];
        const std::size_t old = buffer_.size();
        if (!piece.packed) {
            // Plain pieces come in chunks of at most 1 MiB: one of 2.5 MiB takes three calls, and
            // the fourth finds 0 bytes left and goes on to the next piece.
            const std::uint64_t chunk = std::min(kPlainChunk, piece.length - piece_read_);
            if (chunk == 0) {
                ++next_piece_;
                piece_read_ = 0;
                continue;
            }
            buffer_.resize(old + static_cast<std::size_t>(chunk));
            file_.read_at(piece.data_offset + piece_read_, buffer_.data() + old, static_cast<std::size_t>(chunk));
            piece_read_ += chunk;
            consumed_ += chunk;
            return true;
        }
        ++next_piece_;
        const auto length = static_cast<std::size_t>(piece.length);
        if (ahead_) {
            // Inflated on the worker, in order; its failure is raised here, where it falls.
            const std::vector<std::uint8_t> unpacked = ahead_->next();
            buffer_.resize(old + length);
            std::memcpy(buffer_.data() + old, unpacked.data(), length);
        } else {
            // Made on first need, since plain pieces and those from the worker do without it.
            if (!inflater_) inflater_ = libdeflate_alloc_decompressor();
            if (!inflater_) throw std::bad_alloc();
            buffer_.resize(old + length);
            unpack_mf4_piece(file_, piece, inflater_, buffer_.data() + old, stored_, unpacked_);
        }
        // Counts bytes as stored in the file, not as unpacked.
        consumed_ += piece.stored_length;
        // An empty compressed piece adds nothing, so the loop goes on to the next.
        if (length > 0) return true;
    }
    return false;
}

// Returns size contiguous bytes, valid until the next call that loads or rewinds. If the stream
// ends first, the leftover bytes are dropped, their number goes into remaining and the result is
// null; remaining is not set otherwise.
const std::uint8_t* Mf4Stream::take(std::size_t size, std::size_t& remaining) {
    while (buffer_.size() - begin_ < size) {
        if (!load_next_piece()) {
            remaining = buffer_.size() - begin_;
            position_ += remaining;
            begin_ = buffer_.size();
            return nullptr;
        }
    }
    const std::uint8_t* at = buffer_.data() + begin_;
    begin_ += size;
    position_ += size;
    return at;
}

bool Mf4Stream::skip(std::uint64_t size) {
    while (size > 0) {
        // Loads more only once the buffer is used up, so a long skip does not pile up the bytes it
        // passes over.
        if (buffer_.size() == begin_ && !load_next_piece()) return false;
        const std::uint64_t step = std::min<std::uint64_t>(size, buffer_.size() - begin_);
        begin_ += static_cast<std::size_t>(step);
        // Advances step by step, so position_ is right even when the stream ends early.
        position_ += step;
        size -= step;
    }
    return true;
}

// Starts over with the same pieces; the inflater is kept for the next pass.
void Mf4Stream::rewind() {
    ahead_.reset();  // its pieces are gone; from the start the stream inflates them itself
    next_piece_ = 0;
    piece_read_ = 0;
    buffer_.clear();
    begin_ = 0;
    position_ = 0;
}

}  // namespace tolvane
