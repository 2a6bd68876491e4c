/*
 * Turns log messages into BLF objects, gathers them in one buffer and writes that buffer out as a
 * sequence of containers, compressed or stored. write picks an object layout and lets begin_object
 * append a zeroed object to buffer_; once a batch has gathered, flush_containers cuts the buffer
 * into containers, has compress_containers deflate them in parallel and writes them in order. The
 * file begins with a provisional header, which finish overwrites with the final sizes, count and
 * times. The caller has to call finish: nothing else writes the remainder of the buffer.
 */
#include "log_readers/blf_writer.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

#include "common/dates.hpp"
#include "common/errors.hpp"
#include "common/platform/local_time.hpp"
#include "log_readers/blf_format.hpp"

namespace tolvane {
namespace {

using namespace blf;

constexpr std::size_t kContainersPerThread = 8;

// Object times are 64-bit nanosecond counts from the file's start: about 584 years.
constexpr double kTicksBeyondTheField = 18446744073709551616.0;

// SYSTEMTIME of the local reading of `timestamp`: year, month, weekday, day, h, m, s, ms.
void put_system_time(std::uint8_t* p, double timestamp) {
    const DateTime t = platform::local_from_epoch(timestamp);
    // SYSTEMTIME counts weekdays from Sunday as 0. Day number 0 gives 11 % 7 = 4, a Thursday. The
    // 11 is that 4 plus a whole week, so that a negative remainder from a date before day 0 still
    // ends in 0 to 6: -6 gives 5.
    const auto weekday = static_cast<std::uint16_t>(((days_from_civil(t.year, t.month, t.day) % 7) + 11) % 7);
    const std::uint16_t fields[8] = {static_cast<std::uint16_t>(t.year),
                                     static_cast<std::uint16_t>(t.month),
                                     weekday,
                                     static_cast<std::uint16_t>(t.day),
                                     static_cast<std::uint16_t>(t.hour),
                                     static_cast<std::uint16_t>(t.minute),
                                     static_cast<std::uint16_t>(t.second),
                                     static_cast<std::uint16_t>(t.microsecond / 1000)};
    for (int i = 0; i < 8; ++i) put16(p + 2 * i, fields[i]);
}

constexpr int kMaxWideChannel = 65535;  // a 16-bit field
constexpr int kMaxNarrowChannel = 255;  // the 8-bit field of the 64-byte CAN FD objects

// The channel counted from 1, as files count them.
std::int64_t file_channel(const LogMessage& message) {
    const std::int64_t channel = message.channel.value_or(0);
    // The largest value is left as it is, since adding 1 would overflow a signed integer; write
    // then refuses it as out of range.
    return channel < std::numeric_limits<std::int64_t>::max() ? channel + 1 : channel;
}

std::uint32_t file_id(const LogMessage& message) {
    // An id is cut to its 29 bits first, so stray high bits cannot be read as the extended-frame
    // flag.
    return (message.arbitration_id & 0x1FFFFFFFu) | (message.is_extended ? kExtendedIdFlag : 0u);
}

}  // namespace

BlfWriter::BlfWriter(ReplacingFile& output, BlfWriterOptions options) : output_(output), options_(options) {
    // The header is completed at the end: an output that only streams (a FIFO, a pipe)
    // would receive a whole log with a provisional header and then fail.
    if (!output_.seekable()) throw_io_error(output_.path(), ESPIPE);
    // A size of zero would make flush_containers divide by zero, so it stands for the default.
    if (options_.container_size == 0) options_.container_size = 128 * 1024;
    options_.compression_threads = std::clamp(options_.compression_threads, 1u, 64u);
    if (options_.start_timestamp) {
        started_ = true;
        // Rounded down to the millisecond because the header's start time holds no more. Object
        // times count from this rounded value, so header and objects agree: 12.3456 starts the
        // file at 12.345.
        start_timestamp_ = std::floor(*options_.start_timestamp * 1000.0) / 1000.0;
        // A log that gets no records then ends with a stop time equal to its start.
        last_timestamp_ = start_timestamp_;
    }
    // With level 0 or below deflaters_ stays empty, which the flushing code takes as the sign to
    // store containers uncompressed.
    if (options_.compression_level > 0) {
        for (unsigned i = 0; i < options_.compression_threads; ++i) {
            // 12 is the highest level libdeflate accepts. Each thread needs a compressor of its
            // own, because one compressor cannot serve two threads at once.
            deflaters_.emplace_back(libdeflate_alloc_compressor(std::min(options_.compression_level, 12)));
            if (!deflaters_.back()) throw std::bad_alloc();
        }
        // Sized up front, so the compressing threads never allocate.
        compressed_.resize(batch_containers());
        for (auto& out : compressed_)
            out.reserve(libdeflate_zlib_compress_bound(deflaters_[0].get(), options_.container_size));
    }
    // With the default container size, one thread flushes at 128 KiB, and four threads at 32
    // containers, 4 MiB.
    batch_bytes_ = options_.container_size * batch_containers();
    // setvbuf has to come before the stream's first write, which is the header below.
    std::setvbuf(output_.handle(), nullptr, _IOFBF, 1 << 20);
    // The extra bytes leave room for the object that crosses the flush threshold.
    buffer_.reserve(batch_bytes_ + 256);
    uncompressed_size_ = kFileHeaderSize;
    // Takes up the header's place, so that the containers start behind it; finish writes over it.
    write_header();
}

void BlfWriter::DeflaterDeleter::operator()(libdeflate_compressor* compressor) const noexcept {
    libdeflate_free_compressor(compressor);
}

// written_ is the file's length so far, headers and padding included; it grows after a successful
// write and becomes the header's file size.
void BlfWriter::write_bytes(const void* data, std::size_t size) {
    if (size) output_.write(std::string_view(static_cast<const char*>(data), size));
    written_ += size;
}

// Called twice: by the constructor at the start of the empty file, and by finish after it has
// moved back to the start.
void BlfWriter::write_header() {
    std::uint8_t header[kFileHeaderSize] = {};
    std::memcpy(header, kFileSignature, 4);
    put32(header + 4, kFileHeaderSize);
    header[kApplicationIdOffset] = options_.application_id;
    const std::uint8_t binlog_version[4] = {4, 7, 1, 0};
    std::memcpy(header + 12, binlog_version, 4);
    put64(header + kFileSizeOffset, written_ > kFileHeaderSize ? written_ : kFileHeaderSize);
    put64(header + kUncompressedSizeOffset, uncompressed_size_);
    put32(header + kObjectCountOffset, object_count_);
    // Without a start time known yet, both times stay zero until the final header.
    if (started_) {
        put_system_time(header + kStartTimeOffset, start_timestamp_);
        put_system_time(header + kStopTimeOffset, last_timestamp_);
    }
    // write_bytes adds the header's size to written_, yet the second header replaces bytes already
    // counted. So the count restarts at zero here and the old end is put back below if it was
    // larger.
    const std::uint64_t end = written_;
    written_ = 0;
    write_bytes(header, sizeof header);
    if (end > written_) written_ = end;
}

// Appends the object header and a zeroed body, and returns a pointer to the body for write to
// fill. The pointer holds until buffer_ next changes size. The checks come before buffer_ grows,
// so a refused record leaves no bytes in it.
std::uint8_t* BlfWriter::begin_object(std::uint32_t type, std::size_t body_size, double timestamp) {
    if (finished_) throw_io_error(output_.path(), EBADF);
    if (!started_) {
        started_ = true;
        start_timestamp_ = std::floor(timestamp * 1000.0) / 1000.0;
    }
    // Written as a negation so that a NaN time is refused too.
    if (!(timestamp >= start_timestamp_))
        throw ValueError(output_.path() + ": 报文时间早于日志起始时间，BLF 文件无法记录",
                         {"blf_time_before_start", {{"path", output_.path()}}});
    // Records may come out of order as long as none precedes the start, so the stop time is the
    // largest one seen.
    last_timestamp_ = std::max(last_timestamp_, timestamp);
    const double offset = (timestamp - start_timestamp_) * 1e9;
    // Converting a double of 2^64 or more to a 64-bit integer is undefined, so the check comes
    // before the cast; it also stops infinity and NaN.
    if (!(offset < kTicksBeyondTheField))
        throw ValueError(output_.path() + ": 报文时间超出 BLF 文件可记录的范围",
                         {"blf_time_out_of_range", {{"path", output_.path()}}});
    // Rounding absorbs the error of the floating-point subtraction: 0.6 ms after the start may
    // come out as 599999.99 and is stored as 600000.
    const auto ticks = static_cast<std::uint64_t>(std::round(offset));
    const std::size_t object_size = kObjectHeaderV1Size + body_size;
    const std::size_t at = buffer_.size();
    // The padding is the remainder itself: an object of 49 bytes is followed by 1 zero byte, one
    // of 51 by 3. The size field below leaves it out.
    buffer_.resize(at + object_size + object_size % 4);
    std::uint8_t* p = buffer_.data() + at;
    std::memset(p, 0, object_size + object_size % 4);
    std::memcpy(p, kObjectSignature, 4);
    put16(p + 4, kObjectHeaderV1Size);
    put16(p + 6, 1);
    put32(p + 8, static_cast<std::uint32_t>(object_size));
    put32(p + 12, type);
    put32(p + kObjectFlagsOffset, kTimeOneNanosecond);
    put64(p + kObjectTimestampOffset, ticks);
    ++object_count_;
    return p + kObjectHeaderV1Size;
}

// The order of the branches matters: an error flag decides first, then FD or a payload above 8
// bytes, with the channel choosing between the two FD layouts. Fields a branch does not set stay
// zero.
void BlfWriter::write(const LogMessage& m) {
    const std::uint32_t id = file_id(m);
    const std::size_t length = m.length;
    const std::int64_t channel = file_channel(m);
    // The channel is checked before begin_object, so a refused channel neither starts the log nor
    // adds an object.
    const int max_channel = m.is_error_frame && m.is_fd ? kMaxNarrowChannel : kMaxWideChannel;
    if (channel < 0 || channel > max_channel)
        throw ValueError(
            output_.path() + ": CAN 通道 " + std::to_string(channel) + " 超出 BLF 文件可记录的范围（1-" +
                std::to_string(max_channel) + "）",
            {"blf_channel_out_of_range", {{"path", output_.path()}, {"channel", channel}, {"max", max_channel}}});
    if (m.is_error_frame && m.is_fd) {
        std::uint8_t* d = begin_object(can_fd_error64, kCanFdError64Head + length, m.timestamp);
        d[0] = static_cast<std::uint8_t>(channel);
        d[1] = m.dlc;
        d[2] = static_cast<std::uint8_t>(length);
        put16(d + 8, static_cast<std::uint16_t>(kFdErrorEdl | (m.bitrate_switch ? kFdErrorBrs : 0) |
                                                (m.error_state_indicator ? kFdErrorEsi : 0)));
        put32(d + 12, id);
        std::memcpy(d + kCanFdError64Head, m.bytes.data(), length);
    } else if (m.is_error_frame) {
        std::uint8_t* d = begin_object(can_error_ext, kCanErrorExtSize, m.timestamp);
        put16(d, static_cast<std::uint16_t>(channel));
        put16(d + 2, static_cast<std::uint16_t>(kCanErrorExtSize));
        d[10] = m.dlc;
        put32(d + 16, id);
        // This object has a fixed size with room for 8 data bytes, so a longer payload is cut.
        std::memcpy(d + 24, m.bytes.data(), std::min<std::size_t>(length, 8));
    } else if ((m.is_fd || length > 8) && channel > kMaxNarrowChannel) {
        // The older CAN FD object keeps a 16-bit channel.
        // Always of its full fixed size, 64 data bytes whatever the length: readers take a
        // shorter one at the end of a container for a cut object.
        std::uint8_t* d = begin_object(can_fd_message, kCanFdMessageHead + kCanFdMessageData, m.timestamp);
        put16(d, static_cast<std::uint16_t>(channel));
        d[2] = static_cast<std::uint8_t>((m.is_rx ? 0 : kDirectionTx) | (m.is_remote_frame ? kRemoteFrame : 0));
        d[3] = m.dlc;
        put32(d + 4, id);
        // A message longer than 8 bytes comes here even when it is not marked as FD; its FD flag
        // then stays clear.
        d[13] = static_cast<std::uint8_t>((m.is_fd ? kFdEdl : 0) | (m.bitrate_switch ? kFdBrs : 0) |
                                          (m.error_state_indicator ? kFdEsi : 0));
        d[14] = static_cast<std::uint8_t>(length);
        std::memcpy(d + kCanFdMessageHead, m.bytes.data(), length);
    } else if (m.is_fd || length > 8) {
        // Unlike the fixed-size object above, this one is as long as its payload, so its size
        // varies from record to record.
        std::uint8_t* d = begin_object(can_fd_message64, kCanFd64Head + length, m.timestamp);
        d[0] = static_cast<std::uint8_t>(channel);
        d[1] = m.dlc;
        d[2] = static_cast<std::uint8_t>(length);
        put32(d + 4, id);
        put32(d + 12, (m.is_fd ? kFd64Edl : 0) | (m.bitrate_switch ? kFd64Brs : 0) |
                          (m.error_state_indicator ? kFd64Esi : 0) | (m.is_remote_frame ? kFd64Remote : 0));
        d[34] = m.is_rx ? 0 : 1;
        std::memcpy(d + kCanFd64Head, m.bytes.data(), length);
    } else {
        std::uint8_t* d = begin_object(can_message, kCanMessageSize, m.timestamp);
        put16(d, static_cast<std::uint16_t>(channel));
        d[2] = static_cast<std::uint8_t>((m.is_rx ? 0 : kDirectionTx) | (m.is_remote_frame ? kRemoteFrame : 0));
        d[3] = m.dlc;
        put32(d + 4, id);
        // Longer payloads went to the FD branches, so at most 8 bytes are copied here.
        std::memcpy(d + 8, m.bytes.data(), length);
    }
    // Writes the full containers; the bytes beyond the last full one stay in buffer_ for the next
    // batch.
    if (buffer_.size() >= batch_bytes_) flush_containers(false);
}

// Writes full containers (all: also the last, partial one), a batch of them compressed at
// once. Objects may straddle two containers.
void BlfWriter::flush_containers(bool all) {
    const std::size_t size = options_.container_size;
    std::size_t done = 0;
    while (true) {
        const std::size_t rest = buffer_.size() - done;
        // With 131072-byte containers and 300000 bytes waiting, a normal flush writes 2 and keeps
        // 37856 bytes, while a final one writes 3. An empty buffer gives 0 either way, so an empty
        // log gets no container.
        const std::size_t containers = all ? (rest + size - 1) / size : rest / size;  // a partial one waits
        if (containers == 0) break;
        const std::size_t count = std::min(containers, batch_containers());
        const std::size_t bytes = std::min(count * size, rest);
        const std::uint8_t* data = buffer_.data() + done;
        compress_containers(data, bytes, count);
        for (std::size_t i = 0; i < count; ++i)
            write_container(data + i * size, std::min(size, bytes - i * size),
                            deflaters_.empty() ? nullptr : &compressed_[i]);
        done += bytes;
    }
    // Removed once after the loop rather than per batch: data points into buffer_ while containers
    // are written, and each removal moves the remaining bytes.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(done));
}

// Containers compressed in one go: several per thread, so that threads start seldom.
std::size_t BlfWriter::batch_containers() const {
    // A single thread gains nothing from a batch, so it takes one container at a time; four
    // threads take 32.
    return options_.compression_threads == 1 ? 1 : options_.compression_threads * kContainersPerThread;
}

// Compresses `count` containers of `data` into compressed_: thread t takes containers t,
// t + threads, ...; the first share is done on this thread.
void BlfWriter::compress_containers(const std::uint8_t* data, std::size_t size, std::size_t count) {
    if (deflaters_.empty()) return;
    const std::size_t container = options_.container_size;
    const std::size_t threads = std::min<std::size_t>(count, deflaters_.size());
    // Threads write their own elements at the same time. A vector of bool would pack several flags
    // into one byte and make those writes a data race.
    std::vector<char> failed(count, 0);
    const auto compress = [&](std::size_t i, libdeflate_compressor* deflater) {
        const std::size_t part = std::min(container, size - i * container);
        std::vector<std::uint8_t>& out = compressed_[i];
        // No part exceeds the container size, so this stays within the capacity reserved by the
        // constructor.
        out.resize(libdeflate_zlib_compress_bound(deflater, part));
        const std::size_t stored =
            libdeflate_zlib_compress(deflater, data + i * container, part, out.data(), out.size());
        out.resize(stored);
        // libdeflate returns 0 when the output does not fit. The failure is noted and raised after
        // the join, because an exception leaving a thread would end the program.
        failed[i] = stored == 0;
    };
    const auto share = [&](std::size_t first, std::size_t step, libdeflate_compressor* deflater) {
        for (std::size_t i = first; i < count; i += step) compress(i, deflater);
    };
    std::vector<std::thread> helpers;
    std::size_t started = 1;
    try {
        // The lambdas refer to locals of this method, so the helpers must be joined before it
        // returns. If a thread cannot be started, started remains at the first share nobody took.
        for (; started < threads; ++started) helpers.emplace_back(share, started, threads, deflaters_[started].get());
    } catch (const std::system_error&) {  // no more threads to be had: the rest is done here
    }
    // With 10 containers and 4 threads, thread 1 takes 1, 5 and 9. If it is the only helper that
    // started, shares 2 and 3 run here, followed by share 0, one after another on the same
    // compressor.
    for (std::size_t t = started; t < threads; ++t) share(t, threads, deflaters_[0].get());
    share(0, threads, deflaters_[0].get());
    for (auto& helper : helpers) helper.join();
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) throw_io_error(output_.path(), ENOMEM);
}

// A null compressed means the raw bytes are stored. The header holds both sizes: the object's size
// as stored, without padding, and the data's uncompressed size.
void BlfWriter::write_container(const std::uint8_t* data, std::size_t size,
                                const std::vector<std::uint8_t>* compressed) {
    const std::uint16_t method = compressed ? kZlibDeflate : kStored;
    const std::uint8_t* stored = compressed ? compressed->data() : data;
    const std::size_t stored_size = compressed ? compressed->size() : size;
    const std::size_t object_size = kContainerHeaderSize + stored_size;
    std::uint8_t header[kContainerHeaderSize] = {};
    std::memcpy(header, kObjectSignature, 4);
    put16(header + 4, kObjectBaseSize);
    put16(header + 6, 1);
    put32(header + 8, static_cast<std::uint32_t>(object_size));
    put32(header + 12, log_container);
    put16(header + 16, method);
    put32(header + 24, static_cast<std::uint32_t>(size));
    write_bytes(header, sizeof header);
    write_bytes(stored, stored_size);
    static constexpr std::uint8_t kPadding[4] = {};
    write_bytes(kPadding, object_size % 4);
    // Counts the container as if stored raw, without its padding, so the header's total does not
    // depend on the compression.
    uncompressed_size_ += kContainerHeaderSize + size;
}

void BlfWriter::finish() {
    if (finished_) return;
    // Set before the flush, so after a failure a further call does not write the same containers
    // again, and later records are refused with EBADF.
    finished_ = true;
    flush_containers(true);
    if (std::fseek(output_.handle(), 0, SEEK_SET) != 0) throw_io_error(output_.path(), errno ? errno : ESPIPE);
    write_header();
}

}  // namespace tolvane
