#include "log_readers/blf_reader.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "common/errors.hpp"
#include "common/platform/local_time.hpp"
#include "common/worker_threads.hpp"
#include "log_readers/blf_format.hpp"
#include "log_readers/blf_objects.hpp"

namespace tolvane {
namespace {

using namespace blf;

// Containers hold 128 KiB in practice; anything far beyond is damage, not data.
constexpr std::uint64_t kMaxContainerBytes = 64u << 20;
// Deflate expands at most about 1032:1, so a larger claim is damage; checked before reserving.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Logs from this size on inflate on worker threads, once this many containers were read.
constexpr std::uint64_t kSmallestThreadedLog = 2 << 20;
constexpr std::uint64_t kContainersBeforeThreads = 8;
// Containers smaller than this on average (inflated) are read on the reading thread alone:
// handing each to a worker and back costs more than all the inflating it would take over.
constexpr std::uint64_t kSmallestThreadedContainer = 8 << 10;
// Inflating takes about half of a serial reading; when the object parse stays on the reading
// thread (the other half), more inflating threads than this only contend. Workers that parse
// too scale further.
constexpr unsigned kMaxInflateWorkers = 4;
constexpr unsigned kMaxParseWorkers = 15;
// Bytes (stored and inflated) of the containers read ahead, at most; one is always allowed.
constexpr std::uint64_t kMaxBytesAhead = 16u << 20;
// Containers inflated ahead leave this much room in front of their data, where the rest of an
// object split across containers is put, so the buffer becomes the stream without a copy.
constexpr std::size_t kHeadroom = 4096;

bool all_zero(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

KeyedText incomplete_header(const std::string& path) {
    return {"blf_invalid_header", {{"path", path}, {"problem", KeyedText{"blf_header_incomplete"}}}};
}

}  // namespace

// One object of the file's top level: a container's data (compressed or stored) or an object
// outside any container. A failure met while reading it is kept with it, so that it is raised
// only when the stream gets to it, after everything before it.
struct BlfReader::TopObject {
    std::uint64_t offset = 0;  // of its header in the file
    std::uint64_t end = 0;     // the file position after it
    bool at_end = false;       // no object: the end of the file
    bool outside_container = false;
    bool deflated = false;
    std::uint32_t claimed = 0;           // inflated size of a deflated container
    std::vector<std::uint8_t> bytes;     // as stored: compressed or stored data, or the whole object
    std::vector<std::uint8_t> inflated;  // inflated ahead: kHeadroom bytes, then the data
    bool inflated_ahead = false;
    bool inflate_failed = false;
    bool ready = false;  // read, and inflated (and parsed) if it was to be
    std::exception_ptr failure;
    RunAhead ahead;  // parsed on a worker

    void reset() {
        offset = end = 0;
        at_end = outside_container = deflated = inflated_ahead = inflate_failed = ready = false;
        claimed = 0;
        failure = nullptr;
        ahead = RunAhead();
    }
    // Memory it takes while read ahead: as stored, and inflated behind its headroom.
    std::uint64_t held_bytes() const { return bytes.size() + (deflated ? kHeadroom + claimed : 0); }
    // What inflating it handles: the bytes as stored and inflated.
    std::uint64_t work_bytes() const { return bytes.size() + claimed; }
};

namespace {

bool inflate(libdeflate_decompressor* inflater, const BlfReader::TopObject& top, std::uint8_t* target) {
    return libdeflate_zlib_decompress(inflater, top.bytes.data(), top.bytes.size(), target, top.claimed, nullptr) ==
           LIBDEFLATE_SUCCESS;
}

// Inflates into the object's own buffer, behind the headroom; the result is marked under the lock.
bool inflate_ahead(libdeflate_decompressor* inflater, BlfReader::TopObject& top) {
    if (top.inflated.size() < kHeadroom + top.claimed) top.inflated.resize(kHeadroom + top.claimed);
    return inflate(inflater, top, top.inflated.data() + kHeadroom);
}

// Parses an inflated container from its first plausible object to where its data ends, as
// the object loop would from there, into a batch of `maker`.
void parse_ahead_here(BlfReader::TopObject& top, const BlfBatchMaker& maker, const std::string& path,
                      double start_timestamp) {
    const std::uint8_t* data = top.inflated.data() + kHeadroom;
    const std::optional<std::size_t> start = first_plausible_object(data, top.claimed);
    if (!start) return;
    BlfReader::RunAhead& ahead = top.ahead;
    ahead.present = true;
    ahead.start = *start;
    ahead.after.pos = *start;
    ahead.after.end = top.claimed;
    const ObjectPlace at{path, start_timestamp, top.offset};
    try {
        ahead.run.batch = maker.make_batch();
        LogMessage message;
        while (scan_object(data, ahead.after, at, message) == ScanStep::message) {
            ++ahead.run.records;
            ahead.run.batch->add(message);
        }
    } catch (...) {
        ahead.run.failure = std::current_exception();
    }
}

}  // namespace

// Reads the top level ahead on the reading thread and inflates the containers on workers,
// handing them back in file order. A few are in flight at a time, so memory stays bounded.
// Workers take containers in batches of a given size in bytes and are woken only for a whole
// batch: waking a thread costs more than inflating a container, and far more than inflating
// a tiny one, so a batch of tiny containers holds many of them. Parsing costs several times
// inflating, so workers that parse take smaller batches: the container the reading thread
// waits for is then seldom held back behind others of the same batch.
class BlfReader::Inflaters {
public:
    static constexpr std::uint64_t kInflateBatchBytes = 1 << 20;
    static constexpr std::uint64_t kParseBatchBytes = 256 << 10;
    static constexpr std::size_t kMaxBatchObjects = 256;  // memory ahead stays bounded by bytes too
    static constexpr std::uint64_t kHandBackBytes = 64 << 10;

    Inflaters(BlfReader& reader, unsigned threads, bool parsing)
        : reader_(reader),
          batch_bytes_(parsing ? kParseBatchBytes : kInflateBatchBytes),
          max_ahead_((threads + 1) * kMaxBatchObjects) {
        for (unsigned i = 0; i < threads; ++i) {
            inflaters_.emplace_back(libdeflate_alloc_decompressor());
            if (!inflaters_.back()) throw std::bad_alloc();
        }
        workers_.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i)
                workers_.emplace_back([this, inflater = inflaters_[i].get()] { work(inflater); });
        } catch (const std::system_error&) {  // no more threads to be had: fewer workers, or the
        }                                     // reading thread alone, which inflates what waits
    }
    ~Inflaters() { stop(); }

    // The next top-level object in file order, once ready. Give it back with `recycle`.
    std::unique_ptr<TopObject> next() {
        read_ahead();
        std::unique_lock lock(mutex_);
        std::unique_ptr<TopObject>& front = ahead_.front();
        // Until the front is ready, the reading thread does the workers' job on containers no
        // worker has taken yet (the front itself first): that beats waiting for one.
        while (!front->ready && !to_inflate_.empty() && (maker_ || to_inflate_.front() == front.get())) {
            TopObject& top = *take_to_inflate();
            const BlfBatchMaker* maker = maker_;
            lock.unlock();
            const bool inflated = inflate_ahead(reader_.inflater_.get(), top);
            if (inflated && maker) parse_ahead_here(top, *maker, reader_.path_, reader_.header_.start_timestamp);
            lock.lock();
            mark_inflated(top, inflated);
        }
        waiting_ = true;
        ready_.wait(lock, [&] { return front->ready; });
        waiting_ = false;
        std::unique_ptr<TopObject> top = std::move(front);
        ahead_.pop_front();
        bytes_ahead_ -= top->held_bytes();
        return top;
    }
    void recycle(std::unique_ptr<TopObject> top) { spare_.push_back(std::move(top)); }

    // Containers taken by a worker from now on are parsed there too.
    void parse_with(const BlfBatchMaker& maker) {
        std::lock_guard lock(mutex_);
        maker_ = &maker;
    }

private:
    void read_ahead() {
        bool wake = false;
        while (!ended_ && (ahead_.empty() || (ahead_.size() < max_ahead_ && bytes_ahead_ < kMaxBytesAhead))) {
            std::unique_ptr<TopObject> top;
            if (spare_.empty()) {
                top = std::make_unique<TopObject>();
            } else {
                top = std::move(spare_.back());
                spare_.pop_back();
            }
            try {
                top->at_end = !reader_.read_top_object(*top);
            } catch (...) {
                top->failure = std::current_exception();
            }
            ended_ = top->at_end || top->failure;
            const bool inflate_later = top->deflated && !top->failure;
            TopObject* queued = top.get();
            std::lock_guard lock(mutex_);
            top->ready = !inflate_later;
            bytes_ahead_ += top->held_bytes();
            ahead_.push_back(std::move(top));
            if (inflate_later) {
                to_inflate_.push_back(queued);
                bytes_to_inflate_ += queued->work_bytes();
            }
            reading_ended_ = ended_;
            wake = wake || has_work();
        }
        if (wake) wake_workers_.notify_one();
    }

    bool has_work() const {
        return !to_inflate_.empty() &&
               (bytes_to_inflate_ >= batch_bytes_ || to_inflate_.size() >= kMaxBatchObjects || reading_ended_);
    }

    TopObject* take_to_inflate() {
        TopObject* top = to_inflate_.front();
        to_inflate_.pop_front();
        bytes_to_inflate_ -= top->work_bytes();
        return top;
    }

    void work(libdeflate_decompressor* inflater) {
        std::vector<TopObject*> batch;
        for (;;) {
            const BlfBatchMaker* maker;
            {
                std::unique_lock lock(mutex_);
                wake_workers_.wait(lock, [&] { return stopping_ || has_work(); });
                if (stopping_) return;
                std::uint64_t bytes = 0;
                while (!to_inflate_.empty() && bytes < batch_bytes_ && batch.size() < kMaxBatchObjects) {
                    batch.push_back(take_to_inflate());
                    bytes += batch.back()->work_bytes();
                }
                if (has_work()) wake_workers_.notify_one();  // another batch for another worker
                maker = maker_;
            }
            // Handed back a run at a time, one lock and one wake-up for a run of small ones.
            std::size_t handed = 0;
            std::uint64_t unhanded_bytes = 0;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                TopObject& top = *batch[i];
                top.inflate_failed = !inflate_ahead(inflater, top);
                if (!top.inflate_failed && maker)
                    parse_ahead_here(top, *maker, reader_.path_, reader_.header_.start_timestamp);
                unhanded_bytes += top.work_bytes();
                if (unhanded_bytes < kHandBackBytes && i + 1 < batch.size()) continue;
                std::lock_guard lock(mutex_);
                for (; handed <= i; ++handed) mark_inflated(*batch[handed], !batch[handed]->inflate_failed);
                if (waiting_) ready_.notify_one();
                unhanded_bytes = 0;
            }
            batch.clear();
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_workers_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
    }

    static void mark_inflated(TopObject& top, bool inflated) {
        top.inflated_ahead = true;
        top.inflate_failed = !inflated;
        top.ready = true;
    }

    BlfReader& reader_;
    const std::uint64_t batch_bytes_;
    const std::size_t max_ahead_;
    std::deque<std::unique_ptr<TopObject>> ahead_;  // in file order
    std::vector<std::unique_ptr<TopObject>> spare_;
    std::uint64_t bytes_ahead_ = 0;
    bool ended_ = false;  // the end or a failure was read

    std::mutex mutex_;
    std::condition_variable wake_workers_;
    std::condition_variable ready_;
    std::deque<TopObject*> to_inflate_;   // in file order
    std::uint64_t bytes_to_inflate_ = 0;  // what those hold
    bool reading_ended_ = false;          // ended_, for the workers
    bool waiting_ = false;                // the reading thread waits for the front
    bool stopping_ = false;
    const BlfBatchMaker* maker_ = nullptr;
    std::vector<std::unique_ptr<libdeflate_decompressor, InflaterDeleter>> inflaters_;
    std::vector<std::thread> workers_;
};

BlfReader::BlfReader(std::string path) : BlfReader(std::move(path), std::optional<unsigned>(), false) {}

BlfReader::BlfReader(std::string path, unsigned inflate_workers)
    : BlfReader(std::move(path), std::optional<unsigned>(inflate_workers), false) {}

BlfReader::BlfReader(std::string path, std::optional<unsigned> workers, ParseAhead)
    : BlfReader(std::move(path), workers, true) {}

BlfReader::~BlfReader() = default;

BlfReader::BlfReader(std::string path, std::optional<unsigned> inflate_workers, bool parse_ahead)
    : path_(std::move(path)), current_(std::make_unique<TopObject>()) {
    file_ = open_file(path_, "rb");
    std::setvbuf(file_.get(), nullptr, _IOFBF, 1 << 20);
    // A stream (a FIFO) has no size in advance: it ends where its header says the file does.
    const std::optional<std::uint64_t> size = file_size(path_);
    actual_size_ = size.value_or(std::numeric_limits<std::uint64_t>::max());
    std::uint8_t head[kFileHeaderFields] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file_.get());
    if (got >= 4 && std::memcmp(head, kFileSignature, 4) != 0)
        throw ValueError(path_ + " 不是有效的 BLF 文件：文件头不是 LOGG",
                         {"blf_invalid_header", {{"path", path_}, {"problem", KeyedText{"blf_signature"}}}});
    if (got < sizeof head) {
        if (std::ferror(file_.get())) throw_io_error(path_, EIO);
        throw ValueError(path_ + " 不是有效的 BLF 文件：文件头不完整", incomplete_header(path_));
    }
    header_.header_size = u32(head + 4);
    if (header_.header_size < kFileHeaderFields || header_.header_size > actual_size_)
        throw ValueError(
            path_ + " 不是有效的 BLF 文件：文件头长度 " + std::to_string(header_.header_size) + " 无效",
            {"blf_invalid_header",
             {{"path", path_}, {"problem", KeyedText{"blf_header_size", {{"size", header_.header_size}}}}}});
    header_.application_id = head[kApplicationIdOffset];
    header_.file_size = u64(head + kFileSizeOffset);
    if (!size) actual_size_ = std::max<std::uint64_t>(header_.file_size, header_.header_size);
    header_.uncompressed_size = u64(head + kUncompressedSizeOffset);
    header_.object_count = u32(head + kObjectCountOffset);
    const std::uint8_t* st = head + kStartTimeOffset;  // year, month, weekday, day, h, m, s, ms
    DateTime start{u16(st), u16(st + 2), u16(st + 6), u16(st + 8), u16(st + 10), u16(st + 12), u16(st + 14) * 1000};
    if (is_valid_datetime(start)) {
        header_.start_time = start;
        header_.has_start_time = true;
        header_.start_timestamp = platform::epoch_from_local(start);
    }
    skip_header_rest(header_.header_size - got);
    file_position_ = consumed_position_ = header_.header_size;
    inflater_.reset(libdeflate_alloc_decompressor());
    if (!inflater_) throw std::bad_alloc();
    // Chosen here, the workers wait for a long log to prove long; asked for, they start at once.
    // The reading thread keeps a processor of its own.
    if (!inflate_workers) {
        const unsigned most = parse_ahead ? kMaxParseWorkers : kMaxInflateWorkers;
        inflate_workers_ = actual_size_ >= kSmallestThreadedLog ? std::min(worker_threads() - 1, most) : 0;
        containers_before_threads_ = kContainersBeforeThreads;
        smallest_threaded_container_ = kSmallestThreadedContainer;
    } else {
        inflate_workers_ = *inflate_workers;
    }
    awaiting_maker_ = parse_ahead;
}

void BlfReader::parse_ahead(const BlfBatchMaker& maker) {
    maker_ = &maker;
    awaiting_maker_ = false;
    if (inflaters_) inflaters_->parse_with(maker);
}

// Read rather than sought past, so that a stream works as well as a file.
void BlfReader::skip_header_rest(std::uint64_t size) {
    std::uint8_t discard[4096];
    while (size > 0) {
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof discard));
        if (std::fread(discard, 1, part, file_.get()) != part) {
            if (std::ferror(file_.get())) throw_io_error(path_, EIO);
            throw ValueError(path_ + " 不是有效的 BLF 文件：文件头不完整", incomplete_header(path_));
        }
        size -= part;
    }
}

void BlfReader::InflaterDeleter::operator()(libdeflate_decompressor* decompressor) const noexcept {
    libdeflate_free_decompressor(decompressor);
}

void BlfReader::fail(const std::string& what, KeyedText what_meaning, std::uint64_t offset) const {
    fail_at(path_, what, std::move(what_meaning), offset);
}

void BlfReader::read_exact(std::uint8_t* target, std::size_t size) {
    if (std::fread(target, 1, size, file_.get()) != size) {
        if (std::ferror(file_.get())) throw_io_error(path_, EIO);
        fail("截断：文件提前结束", {"blf_ends_early"}, file_position_);
    }
    file_position_ += size;
}

// Reads the next top-level object header into `header`, passing over zero padding.
// False at the end of the file.
bool BlfReader::read_object_header(std::uint8_t* header) {
    const std::uint64_t left = actual_size_ - file_position_;
    if (left == 0) return false;
    if (left < kObjectBaseSize) {
        read_exact(header, static_cast<std::size_t>(left));
        if (all_zero(header, static_cast<std::size_t>(left))) return false;
        fail("截断：对象头不完整", {"blf_object_header_incomplete"}, file_position_ - left);
    }
    const std::uint64_t start = file_position_;
    read_exact(header, kObjectBaseSize);
    int padding = 0;
    while (std::memcmp(header, kObjectSignature, 4) != 0) {
        if (header[0] != 0 || ++padding > kMaxPadding) fail("损坏：对象标识不是 LOBJ", {"blf_object_signature"}, start);
        std::memmove(header, header + 1, kObjectBaseSize - 1);
        if (file_position_ == actual_size_) {
            if (all_zero(header, kObjectBaseSize - 1)) return false;
            fail("截断：对象头不完整", {"blf_object_header_incomplete"}, start);
        }
        read_exact(header + kObjectBaseSize - 1, 1);
    }
    return true;
}

// Reads the next top-level object as stored (a container's data, or an object outside any
// container), without inflating it. False at the end of the file.
bool BlfReader::read_top_object(TopObject& top) {
    top.reset();
    std::uint8_t header[kObjectBaseSize];
    if (!read_object_header(header)) return false;
    const std::uint64_t offset = file_position_ - kObjectBaseSize;
    const std::uint16_t header_size = u16(header + 4);
    const std::uint32_t object_size = u32(header + 8);
    const std::uint32_t type = u32(header + 12);
    if (header_size < kObjectBaseSize || object_size < header_size)
        fail("损坏：对象长度无效", {"blf_object_size"}, offset);
    if (object_size - kObjectBaseSize > actual_size_ - file_position_)
        fail("截断：对象超出文件末尾", {"blf_object_past_end"}, offset);
    top.offset = offset;
    if (type == log_container) {
        read_container(top, object_size);
    } else {
        top.outside_container = true;
        if (object_size > kMaxContainerBytes)
            fail("损坏：对象过大（" + std::to_string(object_size) + " 字节）",
                 {"blf_object_too_large", {{"size", object_size}}}, offset);
        top.bytes.resize(object_size);
        std::memcpy(top.bytes.data(), header, kObjectBaseSize);
        read_exact(top.bytes.data() + kObjectBaseSize, object_size - kObjectBaseSize);
    }
    top.end = file_position_;
    return true;
}

void BlfReader::read_container(TopObject& top, std::uint32_t object_size) {
    const std::uint64_t offset = top.offset;
    if (object_size < kContainerHeaderSize) fail("损坏：容器头不完整", {"blf_container_header"}, offset);
    std::uint8_t fields[kContainerHeaderSize - kObjectBaseSize];
    read_exact(fields, sizeof fields);
    const std::uint16_t method = u16(fields);
    const std::uint32_t claimed = u32(fields + 8);
    const std::size_t stored = object_size - kContainerHeaderSize;
    if (stored > kMaxContainerBytes)
        fail("损坏：容器过大（" + std::to_string(stored) + " 字节）", {"blf_container_too_large", {{"size", stored}}},
             offset);
    if (method != kStored) {
        if (method != kZlibDeflate)
            fail("损坏：未知的压缩方式 " + std::to_string(method), {"blf_compression", {{"method", method}}}, offset);
        if (claimed > kMaxContainerBytes)
            fail("损坏：容器过大（" + std::to_string(claimed) + " 字节）",
                 {"blf_container_too_large", {{"size", claimed}}}, offset);
        if (claimed > stored * kMaxDeflateRatio + 64)
            fail("损坏：容器无法解压", {"blf_container_uninflatable"}, offset);
        top.deflated = true;
        top.claimed = claimed;
    }
    top.bytes.resize(stored);
    read_exact(top.bytes.data(), stored);
}

// Appends a top-level object to the stream, or raises the failure met reading it.
void BlfReader::append_to_stream(TopObject& top) {
    stream_offset_ = top.offset;
    // An object outside any container may not interrupt one split across containers.
    if (top.outside_container && scan_.end > 0 && !all_zero(stream_.data(), scan_.end))
        fail("损坏：跨容器的对象被打断", {"blf_object_split"}, top.offset);
    if (top.failure) std::rethrow_exception(top.failure);
    consumed_position_ = top.end;
    if (top.outside_container) scan_.end = 0;
    const std::size_t size = top.deflated ? top.claimed : top.bytes.size();
    // A run parsed ahead starts where the object loop is to stop and hand it over.
    auto take_run_ahead = [&](std::size_t data_start) {
        run_ahead_ = std::move(top.ahead);
        if (run_ahead_.present) scan_.stop_at = data_start + run_ahead_.start;
    };
    if (top.inflated_ahead && !top.inflate_failed && scan_.pos == 0 && scan_.end <= kHeadroom) {
        // The inflated buffer becomes the stream, what is left of the stream in front of it.
        const std::size_t left = scan_.end;
        if (left > 0) std::memcpy(top.inflated.data() + kHeadroom - left, stream_.data(), left);
        std::swap(stream_, top.inflated);
        scan_.pos = kHeadroom - left;
        scan_.end = kHeadroom + size;
        take_run_ahead(kHeadroom);
        ++containers_read_;
        container_bytes_read_ += size;
        return;
    }
    take_run_ahead(scan_.end);
    if (stream_.size() < scan_.end + size) stream_.resize(scan_.end + size);
    std::uint8_t* target = stream_.data() + scan_.end;
    if (!top.deflated) {
        if (size > 0) std::memcpy(target, top.bytes.data(), size);
    } else if (top.inflated_ahead) {
        if (top.inflate_failed) fail("损坏：容器无法解压", {"blf_container_uninflatable"}, top.offset);
        if (size > 0) std::memcpy(target, top.inflated.data() + kHeadroom, size);
    } else if (!inflate(inflater_.get(), top, target)) {
        fail("损坏：容器无法解压", {"blf_container_uninflatable"}, top.offset);
    }
    scan_.end += size;
    ++containers_read_;
    container_bytes_read_ += size;
}

// Appends the next top-level object's bytes to the stream. False at the end of the file.
bool BlfReader::fill_stream() {
    if (scan_.pos > 0) {
        std::memmove(stream_.data(), stream_.data() + scan_.pos, scan_.end - scan_.pos);
        scan_.end -= scan_.pos;
        scan_.pos = 0;
    }
    // A run not arrived at was guessed wrong (its start lies inside an object): read it here.
    scan_.stop_at = SIZE_MAX;
    run_ahead_ = RunAhead();
    if (!inflaters_ && inflate_workers_ > 0 && containers_read_ >= containers_before_threads_ && !awaiting_maker_ &&
        container_bytes_read_ >= containers_read_ * smallest_threaded_container_) {
        inflaters_ = std::make_unique<Inflaters>(*this, inflate_workers_, maker_ != nullptr);
        if (maker_) inflaters_->parse_with(*maker_);
    }
    if (inflaters_) {
        std::unique_ptr<TopObject> top = inflaters_->next();
        const bool at_end = top->at_end;
        if (!at_end) append_to_stream(*top);
        inflaters_->recycle(std::move(top));
        return !at_end;
    }
    try {
        if (!read_top_object(*current_)) return false;
    } catch (...) {
        current_->failure = std::current_exception();
    }
    append_to_stream(*current_);
    return true;
}

// fill_stream, and at the end of the file the checks that nothing was left incomplete.
bool BlfReader::refill() {
    if (fill_stream()) return true;
    check_complete();
    finished_ = true;
    return false;
}

bool BlfReader::next(LogMessage& message) {
    if (finished_) return false;
    for (;;) {
        switch (
            scan_object(stream_.data(), scan_, ObjectPlace{path_, header_.start_timestamp, stream_offset_}, message)) {
            case ScanStep::message: return true;
            case ScanStep::at_stop:  // its records are read here instead
                scan_.stop_at = SIZE_MAX;
                run_ahead_ = RunAhead();
                break;
            case ScanStep::need_more:
                if (!refill()) return false;
                break;
        }
    }
}

BlfNext BlfReader::next(LogMessage& message, BlfParsedRun& run) {
    if (finished_) return BlfNext::end;
    for (;;) {
        switch (
            scan_object(stream_.data(), scan_, ObjectPlace{path_, header_.start_timestamp, stream_offset_}, message)) {
            case ScanStep::message: return BlfNext::message;
            case ScanStep::at_stop: {
                // The worker read on from here as this loop would have: continue where it ended.
                const std::size_t data_start = scan_.stop_at - run_ahead_.start;
                scan_.pos = data_start + run_ahead_.after.pos;
                scan_.skip = run_ahead_.after.skip;
                scan_.zero_run = run_ahead_.after.zero_run;
                scan_.stop_at = SIZE_MAX;
                run = std::move(run_ahead_.run);
                run_ahead_ = RunAhead();
                if (run.failure) finished_ = true;
                return BlfNext::run;
            }
            case ScanStep::need_more:
                if (!refill()) return BlfNext::end;
                break;
        }
    }
}

void BlfReader::check_complete() {
    if (scan_.skip > 0 || (scan_.end > scan_.pos && !all_zero(stream_.data() + scan_.pos, scan_.end - scan_.pos)))
        throw ValueError(path_ + " 的 BLF 文件被截断：最后一个对象不完整",
                         {"blf_last_object_incomplete", {{"path", path_}}});
    if (header_.file_size > actual_size_)
        throw ValueError(
            path_ + " 的 BLF 文件被截断：文件头记录 " + std::to_string(header_.file_size) + " 字节，实际只有 " +
                std::to_string(actual_size_) + " 字节",
            {"blf_shorter_than_header", {{"path", path_}, {"recorded", header_.file_size}, {"actual", actual_size_}}});
}

}  // namespace tolvane
