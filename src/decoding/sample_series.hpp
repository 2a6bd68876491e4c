#pragma once
// Decoded samples by signal key, in the order keys were first added.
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

class SampleSeries {
public:
    using Entry = std::pair<std::string, std::vector<Sample>>;

    // The list of `key`, added (empty) at the end when new. Returns its position.
    std::size_t add_key(const std::string& key) {
        auto [it, inserted] = index_.try_emplace(key, entries_.size());
        if (inserted) entries_.emplace_back(key, std::vector<Sample>{});
        return it->second;
    }

    std::vector<Sample>& at(std::size_t position) { return entries_[position].second; }
    const std::vector<Sample>* find(std::string_view key) const {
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

    bool operator==(const SampleSeries& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace tolvane
