#pragma once
// Decoded samples by signal key, in the order keys were first added.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tolvane {

struct Sample {
    double time = 0.0;   // seconds
    double value = 0.0;  // physical value
    bool operator==(const Sample&) const = default;
};

// The samples of one signal in chunks that are never moved once filled: growing the list
// allocates the next chunk instead of copying (and doubling) what is already kept. Chunks
// start small, so a signal with few samples costs little, and grow to a fixed size.
class SampleList {
    struct Chunk {
        std::unique_ptr<Sample[]> samples;
        std::size_t size = 0;
    };

public:
    static constexpr std::size_t kFirstChunk = 64;
    static constexpr std::size_t kLargestChunk = 64 * 1024;  // 1 MiB of samples

    SampleList() = default;
    SampleList(std::initializer_list<Sample> samples) {
        append(std::span<const Sample>(samples.begin(), samples.size()));
    }
    SampleList(SampleList&&) noexcept = default;
    SampleList& operator=(SampleList&&) noexcept = default;
    SampleList(const SampleList& other) { append(other); }
    SampleList& operator=(const SampleList& other) {
        if (this != &other) {
            clear();
            append(other);
        }
        return *this;
    }

    void push_back(const Sample& sample) {
        if (last_free_ == 0) add_chunk();
        chunks_.back().samples[chunks_.back().size++] = sample;
        --last_free_;
        ++size_;
    }

    void append(std::span<const Sample> samples) {
        while (!samples.empty()) {
            if (last_free_ == 0) add_chunk();
            Chunk& chunk = chunks_.back();
            const std::size_t n = std::min(last_free_, samples.size());
            std::copy_n(samples.data(), n, chunk.samples.get() + chunk.size);
            chunk.size += n;
            last_free_ -= n;
            size_ += n;
            samples = samples.subspan(n);
        }
    }
    void append(const SampleList& other) {
        for (const std::span<const Sample> chunk : other.chunks()) append(chunk);
    }

    void clear() {
        chunks_.clear();
        size_ = 0;
        last_free_ = 0;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The filled part of each chunk, in order.
    std::vector<std::span<const Sample>> chunks() const {
        std::vector<std::span<const Sample>> spans;
        spans.reserve(chunks_.size());
        for (const Chunk& chunk : chunks_) spans.emplace_back(chunk.samples.get(), chunk.size);
        return spans;
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Sample;
        using difference_type = std::ptrdiff_t;
        using pointer = const Sample*;
        using reference = const Sample&;

        const_iterator() = default;
        reference operator*() const { return (*chunks_)[chunk_].samples[index_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++index_ == (*chunks_)[chunk_].size) {
                ++chunk_;
                index_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return chunk_ == other.chunk_ && index_ == other.index_; }

    private:
        friend class SampleList;
        const_iterator(const std::vector<Chunk>* chunks, std::size_t chunk) : chunks_(chunks), chunk_(chunk) {}
        const std::vector<Chunk>* chunks_ = nullptr;
        std::size_t chunk_ = 0;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = Sample;

    // Every chunk holds at least one sample, so the end is one past the last chunk.
    const_iterator begin() const { return const_iterator(&chunks_, 0); }
    const_iterator end() const { return const_iterator(&chunks_, chunks_.size()); }

    const Sample& front() const { return chunks_.front().samples[0]; }
    const Sample& back() const { return chunks_.back().samples[chunks_.back().size - 1]; }
    const Sample& operator[](std::size_t index) const {
        for (const Chunk& chunk : chunks_) {
            if (index < chunk.size) return chunk.samples[index];
            index -= chunk.size;
        }
        return chunks_.back().samples[index];  // out of range, as with a vector
    }

    bool operator==(const SampleList& other) const {
        return size_ == other.size_ && std::equal(begin(), end(), other.begin());
    }
    friend bool operator==(const SampleList& list, const std::vector<Sample>& samples) {
        return list.size() == samples.size() && std::equal(list.begin(), list.end(), samples.begin());
    }

private:
    void add_chunk() {
        const std::size_t capacity = chunks_.empty() ? kFirstChunk : std::min(chunk_capacity_ * 2, kLargestChunk);
        chunks_.push_back(Chunk{std::make_unique_for_overwrite<Sample[]>(capacity), 0});
        chunk_capacity_ = capacity;
        last_free_ = capacity;
    }

    std::vector<Chunk> chunks_;
    std::size_t size_ = 0;
    std::size_t chunk_capacity_ = 0;  // of the last chunk
    std::size_t last_free_ = 0;       // free places in the last chunk
};

class SampleSeries {
public:
    using Entry = std::pair<std::string, SampleList>;

    // The list of `key`, added (empty) at the end when new. Returns its position.
    std::size_t add_key(const std::string& key) {
        auto [it, inserted] = index_.try_emplace(key, entries_.size());
        if (inserted) {
            entries_.emplace_back(key, SampleList{});
            left_out_.push_back(0);
        }
        return it->second;
    }

    // Frames too short for the signal at `position`, left out of its list when asked to.
    void count_left_out(std::size_t position, std::uint64_t frames = 1) { left_out_[position] += frames; }
    std::uint64_t left_out(std::size_t position) const { return left_out_[position]; }
    bool any_left_out() const {
        return std::any_of(left_out_.begin(), left_out_.end(), [](std::uint64_t n) { return n != 0; });
    }

    SampleList& at(std::size_t position) { return entries_[position].second; }
    const SampleList* find(std::string_view key) const {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool all_empty() const {
        for (const auto& entry : entries_)
            if (!entry.second.empty()) return false;
        return true;
    }

    // The same keys in the same order, every list empty.
    SampleSeries empty_copy() const {
        SampleSeries copy;
        for (const auto& entry : entries_) copy.add_key(entry.first);
        return copy;
    }

    // Appends each list of `later` (which has the same keys in the same order) to this one's.
    void append(const SampleSeries& later) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            entries_[i].second.append(later.entries_[i].second);
            left_out_[i] += later.left_out_[i];
        }
    }

    bool operator==(const SampleSeries& other) const {
        return entries_ == other.entries_ && left_out_ == other.left_out_;
    }

private:
    std::vector<Entry> entries_;
    std::vector<std::uint64_t> left_out_;  // by position
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace tolvane
