/*
 * Changes the vector of definitions and the map from key to index together, so that each stored
 * index keeps pointing at the entry with its key.
 */
#include "app/core/analysis_set.hpp"

namespace tolvane::app {

void AnalysisSet::put(const SignalDefinition& definition) {
    const auto [found, added] = positions_.try_emplace(definition.key(), entries_.size());
    if (added)
        entries_.push_back(definition);
    else
        entries_[found->second] = definition;
}

void AnalysisSet::remove_at(const std::vector<std::size_t>& positions) {
    std::vector<bool> removed(entries_.size(), false);
    bool any = false;
    for (const auto position : positions)
        if (position < entries_.size()) removed[position] = any = true;
    if (!any) return;
    SignalDefinitions kept;
    kept.reserve(entries_.size());
    positions_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (removed[i]) continue;
        // The key must be read before the entry is moved from. Removing position 1 of three gives
        // the last entry index 1.
        positions_.emplace(entries_[i].key(), kept.size());
        kept.push_back(std::move(entries_[i]));
    }
    entries_ = std::move(kept);
}

void AnalysisSet::clear() {
    entries_.clear();
    positions_.clear();
}

}  // namespace tolvane::app
