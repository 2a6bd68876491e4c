// Workers read and decode the parts of each data group at once (in order, a few ahead of the
// join, so that what finished parts hold stays bounded); the joining thread decodes the
// records cut at part ends between the parts' samples, so each data group's samples are
// those of reading it record by record. The reader delivers frames earliest first across data
// groups; when every data group's frames are in time order that is, for each signal, the
// merge by time of its samples from each data group (equal times in data group order), which
// is how the groups' samples are joined. Anything else (damage, frames out of order) gives
// no result here, and the caller reads the log frame by frame.
#include "decoding/decode_mf4_parts.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/platform/local_time.hpp"
#include "log_readers/mf4_parts.hpp"
#include "log_readers/mf4_reader.hpp"

namespace tolvane::detail {
namespace {

// Below this many unpacked bytes the threads cost more than they give.
constexpr std::uint64_t kSmallestParallelData = 2u << 20;
constexpr std::uint64_t kSmallestPart = 256u << 10;
constexpr std::uint64_t kLargestPart = 4u << 20;
// Unpacked bytes of parts taken and not yet joined, beyond the next one to join: a log of
// huge compressed blocks (each is one part) must not hold many at once.
constexpr std::uint64_t kMostBytesAhead = 256u << 20;

struct PartResult {
    SampleSeries samples;
    std::vector<std::uint8_t> head, tail;
    bool has_records = false;  // a record begins in the part
    bool has_frames = false;
    bool ordered = true;  // its frames' times never go back
    double first_time = 0.0, last_time = 0.0;
    bool failed = false;
    bool done = false;
};

// The stable merge by time of two sample lists, `earlier`'s samples first at equal times.
SampleList merge_by_time(const SampleList& earlier, const SampleList& later) {
    SampleList merged;
    auto a = earlier.begin(), b = later.begin();
    while (a != earlier.end() && b != later.end()) merged.push_back(b->time < a->time ? *b++ : *a++);
    for (; a != earlier.end(); ++a) merged.push_back(*a);
    for (; b != later.end(); ++b) merged.push_back(*b);
    return merged;
}

class PartDecode {
public:
    PartDecode(const std::string& path, const Mf4File& file, const Mf4Contents& contents, Mf4PartPlan plan,
               const DecodeContext& context, const DecodeOptions& options)
        : path_(path),
          file_(file),
          contents_(contents),
          plan_(std::move(plan)),
          start_timestamp_(platform::epoch_from_local(contents.header.start)),
          context_(context),
          options_(options),
          results_(plan_.parts.size()) {}

    std::optional<SampleSeries> run(unsigned threads) {
        ahead_ = 2 * static_cast<std::size_t>(threads);
        Workers workers(*this, std::min<std::size_t>(threads, plan_.parts.size()));
        std::unique_ptr<Mf4PartReader> own_reader;  // when not one worker could start
        std::vector<SampleSeries> by_group;
        std::vector<std::uint8_t> carry;  // the begun record cut at the last part's end
        std::uint64_t carry_begin = 0, bytes_done = 0;
        double last_time = -std::numeric_limits<double>::infinity();
        bool cut = false;
        int last_percent = -1;
        const auto finish_group = [&]() {
            if (carry.empty()) return true;
            if (file_.finalized()) return false;  // damage: the frame-by-frame read names it
            cut = true;
            carry.clear();
            return true;
        };
        for (std::size_t i = 0; i < plan_.parts.size(); ++i) {
            const Mf4Part& part = plan_.parts[i];
            PartResult& result = results_[i];
            if (workers.none()) {
                if (!own_reader) {
                    try {
                        own_reader = std::make_unique<Mf4PartReader>(path_, contents_, plan_, start_timestamp_);
                    } catch (...) {
                        return std::nullopt;
                    }
                }
                read_part(*own_reader, i);
            } else {
                std::unique_lock lock(mutex_);
                part_done_.wait(lock, [&] { return result.done; });
            }
            if (result.failed) return std::nullopt;
            if (i == 0 || part.data_group != plan_.parts[i - 1].data_group) {
                if (!finish_group()) return std::nullopt;
                by_group.push_back(context_.samples.empty_copy());
                last_time = -std::numeric_limits<double>::infinity();
            }
            SampleSeries& samples = by_group.back();
            const std::size_t stride = plan_.strides[part.data_group];
            if (carry.empty()) carry_begin = part.begin;
            carry.insert(carry.end(), result.head.begin(), result.head.end());
            if (carry.size() == stride) {
                if (!join_record(part.data_group, carry, carry_begin / stride, last_time, samples)) return std::nullopt;
                carry.clear();
            }
            if (result.has_records) {
                if (!carry.empty()) return std::nullopt;
                if (result.has_frames) {
                    if (!result.ordered || result.first_time < last_time) return std::nullopt;
                    last_time = result.last_time;
                }
                samples.append(result.samples);
                carry = std::move(result.tail);
                carry_begin = part.end - carry.size();
            }
            result = PartResult{.done = true};
            {
                const std::lock_guard lock(mutex_);
                joined_ = i + 1;
                if (!workers.none()) bytes_ahead_ -= part.end - part.begin;
            }
            room_.notify_all();
            bytes_done += part.stored_bytes;
            report_progress(bytes_done, last_percent);
        }
        if (!finish_group()) return std::nullopt;
        if (options_.notes) *options_.notes += ReadNotes{cut, contents_.skipped_groups};
        if (options_.progress_callback) options_.progress_callback(1.0);
        return merge_groups(by_group);
    }

private:
    // Starts the workers; stops and joins them when the decode ends, early too.
    class Workers {
    public:
        Workers(PartDecode& decode, std::size_t count) : decode_(decode) {
            threads_.reserve(count);
            try {
                for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([&decode] { decode.work(); });
            } catch (const std::system_error&) {  // no more threads to be had: fewer do the parts
            }
        }
        ~Workers() {
            {
                const std::lock_guard lock(decode_.mutex_);
                decode_.stopping_ = true;
            }
            decode_.room_.notify_all();
            for (std::thread& thread : threads_) thread.join();
        }
        Workers(const Workers&) = delete;
        Workers& operator=(const Workers&) = delete;
        bool none() const { return threads_.empty(); }

    private:
        PartDecode& decode_;
        std::vector<std::thread> threads_;
    };

    void work() {
        std::unique_ptr<Mf4PartReader> reader;
        try {
            reader = std::make_unique<Mf4PartReader>(path_, contents_, plan_, start_timestamp_);
        } catch (...) {
            reader.reset();  // every part this worker takes fails, and the log is read frame by frame
        }
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stopping_ || next_ >= results_.size() || may_take(next_); });
                if (stopping_ || next_ >= results_.size() || failed_.load()) return;
                index = next_++;
                bytes_ahead_ += part_size(index);
            }
            if (reader) {
                read_part(*reader, index);
            } else {
                results_[index].failed = true;
            }
            {
                const std::lock_guard lock(mutex_);
                results_[index].done = true;
                if (results_[index].failed) failed_ = true;
            }
            part_done_.notify_all();
        }
    }

    std::uint64_t part_size(std::size_t index) const { return plan_.parts[index].end - plan_.parts[index].begin; }

    // Parts are taken in order, a few and a bounded count of bytes ahead of the join; the
    // next part to join is always taken.
    bool may_take(std::size_t index) const {
        if (index == joined_) return true;
        return index < joined_ + ahead_ && bytes_ahead_ + part_size(index) <= kMostBytesAhead;
    }

    void read_part(Mf4PartReader& reader, std::size_t index) {
        PartResult& result = results_[index];
        try {
            reader.load(plan_.parts[index]);
            result.samples = context_.samples.empty_copy();
            LogMessage message;
            double time = 0.0;
            double last = -std::numeric_limits<double>::infinity();
            while (reader.next(message, time)) {
                if (time < last) result.ordered = false;
                if (!result.has_frames) result.first_time = time;
                result.has_frames = true;
                last = time;
                decode_mf4_frame(context_, options_, message, time, result.samples);
            }
            result.last_time = last;
            const Mf4Part& part = plan_.parts[index];
            result.has_records = reader.head().size() < part.end - part.begin;
            result.head.assign(reader.head().begin(), reader.head().end());
            result.tail.assign(reader.tail().begin(), reader.tail().end());
        } catch (...) {
            result.failed = true;
            result.samples = SampleSeries();
        }
    }

    // The record cut at a part's end, put together on this thread.
    bool join_record(std::size_t data_group, const std::vector<std::uint8_t>& record, std::uint64_t index,
                     double& last_time, SampleSeries& samples) {
        try {
            LogMessage message;
            double time = 0.0;
            read_mf4_record(file_, contents_.data_groups[data_group], record.data(), index, start_timestamp_, 0,
                            message, time);
            if (time < last_time) return false;
            last_time = time;
            decode_mf4_frame(context_, options_, message, time, samples);
            return true;
        } catch (...) {
            return false;
        }
    }

    void report_progress(std::uint64_t bytes_done, int& last_percent) const {
        if (!options_.progress_callback) return;
        const std::uint64_t size = std::max<std::uint64_t>(file_.size(), 1);
        const auto percent = static_cast<int>(std::min<std::uint64_t>(bytes_done * 100 / size, 99));
        if (percent > last_percent) options_.progress_callback((last_percent = percent) / 100.0);
    }

    SampleSeries merge_groups(std::vector<SampleSeries>& by_group) const {
        if (by_group.size() == 1) return std::move(by_group.front());
        SampleSeries merged = context_.samples.empty_copy();
        for (std::size_t key = 0; key < merged.size(); ++key) {
            SampleList& list = merged.at(key);
            for (SampleSeries& group : by_group) {
                merged.count_left_out(key, group.left_out(key));
                SampleList& more = group.at(key);
                if (more.empty()) continue;
                // Each group's list is freed once merged, so two copies of a signal are never held.
                SampleList taken = std::move(more);
                list = list.empty() ? std::move(taken) : merge_by_time(list, taken);
            }
        }
        return merged;
    }

    const std::string& path_;
    const Mf4File& file_;
    const Mf4Contents& contents_;
    const Mf4PartPlan plan_;
    const double start_timestamp_;
    const DecodeContext& context_;
    const DecodeOptions& options_;
    std::vector<PartResult> results_;

    std::mutex mutex_;
    std::condition_variable part_done_;  // a part is finished
    std::condition_variable room_;       // a part was joined, or the decode stops
    std::size_t ahead_ = 0;              // how far past the join parts may be taken
    std::size_t next_ = 0;               // the next part to take
    std::size_t joined_ = 0;             // parts joined so far
    std::uint64_t bytes_ahead_ = 0;      // unpacked, of the parts taken and not joined
    std::atomic<bool> failed_ = false;   // written under the mutex
    bool stopping_ = false;
};

}  // namespace

std::optional<SampleSeries> decode_mf4_parts(const std::string& path, const DecodeContext& context,
                                             const DecodeOptions& options, unsigned threads, std::uint64_t part_bytes) {
    const Mf4File file(path);
    const Mf4Contents contents = read_mf4_contents(file);
    std::vector<std::vector<Mf4Piece>> pieces = mf4_record_pieces(file, contents);
    if (part_bytes == 0) {
        std::uint64_t unpacked = 0;
        for (const auto& list : pieces)
            for (const Mf4Piece& piece : list) unpacked += piece.length;
        if (unpacked < kSmallestParallelData) return std::nullopt;
        part_bytes = std::clamp<std::uint64_t>(unpacked / (std::max(threads, 1u) * 8ULL), kSmallestPart, kLargestPart);
    }
    std::optional<Mf4PartPlan> plan = plan_mf4_parts(contents, std::move(pieces), part_bytes);
    if (!plan) return std::nullopt;
    PartDecode decode(path, file, contents, std::move(*plan), context, options);
    return decode.run(threads);
}

}  // namespace tolvane::detail
