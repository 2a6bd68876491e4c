// ASC logs decoded on several threads: the file is cut into parts at line ends, each part
// is read and decoded on a worker with the serial path's own line parser and decode step,
// and the parts' samples are joined in file order. The result is the serial one, sample
// for sample; so is a failure: the parts are joined in order and the first failed part
// ends the decode, its bad line read again with its number in the whole file.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/file_io.hpp"
#include "common/text_lines.hpp"
#include "common/worker_threads.hpp"
#include "decoding/decoder.hpp"
#include "log_readers/asc_reader.hpp"

namespace tolvane {
namespace {

// Below this the threads cost more than they give.
constexpr std::uint64_t kSmallestParallelLog = 2 << 20;
constexpr std::uint64_t kSmallestPart = 1 << 20;
constexpr std::uint64_t kLargestPart = 16 << 20;
// Lines between two looks whether an earlier part failed.
constexpr std::uint64_t kLinesBetweenLooks = 4096;

struct Part {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // Filled by the worker:
    SampleSeries samples;
    std::uint64_t lines = 0;
    std::exception_ptr failure;
    bool line_failed = false;              // the failure came from reading a line as a frame
    std::string failed_line;               // that line, as decoded
    std::uint64_t failed_line_number = 0;  // counted from the part's first line
    bool done = false;
};

std::vector<Part> cut_into_parts(const std::string& path, std::uint64_t size, std::uint64_t part_size) {
    part_size = std::max<std::uint64_t>(part_size, 1);
    const std::vector<std::uint64_t> cuts =
        line_end_cuts(path, size, static_cast<std::size_t>((size + part_size - 1) / part_size));
    std::vector<Part> parts(cuts.size() + 1);
    std::uint64_t begin = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::uint64_t end = i < cuts.size() ? cuts[i] : size;
        parts[i].offset = begin;
        parts[i].length = end - begin;
        begin = end;
    }
    return parts;
}

class ParallelAscDecode {
public:
    ParallelAscDecode(const std::string& path, const DecodeContext& context, const DecodeOptions& options,
                      std::vector<Part> parts)
        : path_(path), context_(context), options_(options), parts_(std::move(parts)) {}

    SampleSeries run(unsigned threads, std::uint64_t size) {
        SampleSeries samples = context_.samples.empty_copy();
        ahead_ = 2 * static_cast<std::size_t>(threads);
        Workers workers(*this, std::min<std::size_t>(threads, parts_.size()));
        std::uint64_t lines_before = 0, bytes_done = 0;
        int last_percent = -1;
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            Part& part = parts_[i];
            if (workers.none()) {  // not one thread could start: this one reads the parts in turn
                read_part(part, i);
            } else {
                std::unique_lock lock(mutex_);
                part_done_.wait(lock, [&] { return part.done; });
            }
            if (part.failure) raise_failure(part, lines_before);
            samples.append(part.samples);
            part.samples = SampleSeries();
            lines_before += part.lines;
            bytes_done += part.length;
            {
                std::lock_guard lock(mutex_);
                joined_ = i + 1;
            }
            room_.notify_all();
            if (options_.progress_callback) {
                const int percent = static_cast<int>(std::min<std::uint64_t>(bytes_done * 100 / size, 99));
                if (percent > last_percent) {
                    last_percent = percent;
                    options_.progress_callback(percent / 100.0);
                }
            }
        }
        if (options_.progress_callback) options_.progress_callback(1.0);
        return samples;
    }

private:
    // Starts the workers; stops and joins them when the decode ends, by failure too.
    class Workers {
    public:
        Workers(ParallelAscDecode& decode, std::size_t count) : decode_(decode) {
            threads_.reserve(count);
            try {
                for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([&decode] { decode.work(); });
            } catch (const std::system_error&) {  // no more threads to be had: fewer do the parts
            }
        }
        ~Workers() { stop(); }
        bool none() const { return threads_.empty(); }

    private:
        void stop() {
            {
                std::lock_guard lock(decode_.mutex_);
                decode_.stopping_ = true;
            }
            decode_.room_.notify_all();
            for (std::thread& thread : threads_) thread.join();
            threads_.clear();
        }

        ParallelAscDecode& decode_;
        std::vector<std::thread> threads_;
    };

    // Parts are taken in order, at most a few ahead of the join, so the samples held by
    // finished parts stay bounded however long the log is.
    void work() {
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stopping_ || next_ >= parts_.size() || next_ < joined_ + ahead_; });
                if (stopping_ || next_ >= parts_.size() || next_ > first_failed_.load()) return;
                index = next_++;
            }
            read_part(parts_[index], index);
            {
                std::lock_guard lock(mutex_);
                parts_[index].done = true;
                if (parts_[index].failure && index < first_failed_) first_failed_ = index;
            }
            part_done_.notify_all();
        }
    }

    // Parts after one that failed are never joined: they stop as soon as they see it.
    void read_part(Part& part, std::size_t index) {
        try {
            part.samples = context_.samples.empty_copy();
            TextLineReader lines(path_, part.offset, part.length);
            CanFrame frame;
            ClassicAscLine groups;
            std::string_view line;
            while (lines.next(line)) {
                if (lines.line_number() % kLinesBetweenLooks == 0 &&
                    first_failed_.load(std::memory_order_relaxed) < index)
                    return;
                bool is_frame;
                try {
                    is_frame = parse_asc_line(line, path_, lines.line_number(), frame, groups);
                } catch (...) {
                    part.line_failed = true;
                    part.failed_line = line;
                    part.failed_line_number = lines.line_number();
                    throw;
                }
                if (!is_frame || !passes_filters(frame.timestamp, frame.channel, options_)) continue;
                if (const MessageSignals* message = context_.find(frame.channel, frame.can_id, frame.is_extended))
                    detail::append_decoded_samples(
                        context_, FrameOrigin{frame.timestamp, frame.channel, frame.can_id, frame.is_extended},
                        frame.data, *message, part.samples);
            }
            part.lines = lines.line_number();
        } catch (...) {
            part.failure = std::current_exception();
            part.samples = SampleSeries();
        }
    }

    // The part's failure as the serial path gives it: a bad line is read again under its
    // number in the whole file, which its message names.
    [[noreturn]] void raise_failure(const Part& part, std::uint64_t lines_before) const {
        if (part.line_failed) {
            CanFrame frame;
            ClassicAscLine groups;
            parse_asc_line(part.failed_line, path_, lines_before + part.failed_line_number, frame, groups);
        }
        try {
            std::rethrow_exception(part.failure);
        } catch (const LineTooLongError& error) {
            throw LineTooLongError(path_, lines_before + error.line_number());
        }
    }

    const std::string& path_;
    const DecodeContext& context_;
    const DecodeOptions& options_;
    std::vector<Part> parts_;

    std::mutex mutex_;
    std::condition_variable part_done_;                 // a part is finished
    std::condition_variable room_;                      // a part was joined, or the decode stops
    std::size_t ahead_ = 0;                             // how far past the join parts may be taken
    std::size_t next_ = 0;                              // the next part to take
    std::size_t joined_ = 0;                            // parts joined so far
    std::atomic<std::size_t> first_failed_ = SIZE_MAX;  // written under the mutex
    bool stopping_ = false;
};

}  // namespace

SampleSeries decode_asc(const std::string& path, const SignalDefinitions& selected, const DecodeOptions& options,
                        unsigned threads) {
    // A FIFO or a device has no size and is read as one stream.
    const std::uint64_t size = threads > 1 ? file_size(path).value_or(0) : 0;
    if (threads <= 1 || size < kSmallestParallelLog) {
        FrameSourcePtr frames = parse_asc(path, options.progress_callback);
        return decode_frames(*frames, selected, options);
    }
    const std::uint64_t part_size = std::clamp<std::uint64_t>(size / (threads * 8ULL), kSmallestPart, kLargestPart);
    return decode_asc_in_parts(path, selected, options, threads, part_size);
}

SampleSeries decode_asc_in_parts(const std::string& path, const SignalDefinitions& selected,
                                 const DecodeOptions& options, unsigned threads, std::uint64_t part_size) {
    const std::optional<std::uint64_t> known_size = file_size(path);
    if (!known_size) return decode_asc(path, selected, options, 1);
    const std::uint64_t size = std::max<std::uint64_t>(*known_size, 1);
    const DecodeContext context = detail::build_decode_context(selected, options);
    ParallelAscDecode decode(path, context, options, cut_into_parts(path, size, part_size));
    return decode.run(std::max(threads, 1u), size);
}

}  // namespace tolvane
