/*
 * Runs one producer thread that unpacks pieces into a short queue, and one consumer that takes
 * them in the same order through next. The mutex guards ready_ and stopping_, and one condition
 * variable serves both directions: room in the queue, and a result to take.
 */
#include "log_readers/mf4_inflate_ahead.hpp"

#include <libdeflate.h>

#include <system_error>

namespace tolvane {
namespace {

// Pieces inflated and not yet taken: enough to keep the reader fed, little memory.
constexpr std::size_t kPiecesAhead = 3;

}  // namespace

std::unique_ptr<Mf4InflateAhead> Mf4InflateAhead::start(const std::string& path, const std::vector<Mf4Piece>& pieces) {
    std::vector<Mf4Piece> packed;
    for (const Mf4Piece& piece : pieces)
        if (piece.packed) packed.push_back(piece);
    std::unique_ptr<Mf4InflateAhead> ahead(new Mf4InflateAhead(path, std::move(packed)));
    try {
        // The thread keeps a raw pointer, which stays valid because the object lives on the heap,
        // cannot be copied or moved, and joins the thread in its destructor.
        ahead->thread_ = std::thread([raw = ahead.get()] { raw->run(); });
    } catch (const std::system_error&) {
        return nullptr;  // fewer threads: the stream inflates its pieces itself
    }
    return ahead;
}

Mf4InflateAhead::Mf4InflateAhead(std::string path, std::vector<Mf4Piece> packed)
    : path_(std::move(path)), packed_(std::move(packed)) {}

Mf4InflateAhead::~Mf4InflateAhead() {
    {
        // Set under the lock so that a worker about to wait cannot miss it.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Mf4InflateAhead::run() noexcept {
    libdeflate_decompressor* inflater = nullptr;
    try {
        const Mf4File file(path_);
        inflater = libdeflate_alloc_decompressor();
        if (!inflater) throw std::bad_alloc();
        std::vector<std::uint8_t> stored, scratch;
        for (const Mf4Piece& piece : packed_) {
            {
                std::unique_lock lock(mutex_);
                // Waiting comes before unpacking, so the piece in work already has its place and
                // the queue holds at most three.
                changed_.wait(lock, [&] { return stopping_ || ready_.size() < kPiecesAhead; });
                if (stopping_) break;
            }
            Unpacked unpacked;
            unpacked.bytes.resize(static_cast<std::size_t>(piece.length));
            unpack_mf4_piece(file, piece, inflater, unpacked.bytes.data(), stored, scratch);
            {
                const std::lock_guard lock(mutex_);
                ready_.push_back(std::move(unpacked));
            }
            changed_.notify_all();
        }
    } catch (...) {
        // Handed to the reader at the piece that failed; nothing after it is inflated.
        {
            const std::lock_guard lock(mutex_);
            ready_.push_back({{}, std::current_exception()});
        }
        changed_.notify_all();
    }
    // Reached after a stop, a failure or the last piece alike, hence the pointer declared outside
    // the try.
    if (inflater) libdeflate_free_decompressor(inflater);
}

// Call at most once per packed piece, and not again after it raises: the worker has ended by then
// and nothing more arrives to wake the wait.
std::vector<std::uint8_t> Mf4InflateAhead::next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ready_.empty(); });
    Unpacked unpacked = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    if (unpacked.failure) std::rethrow_exception(unpacked.failure);
    return std::move(unpacked.bytes);
}

}  // namespace tolvane
