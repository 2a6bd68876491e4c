/*
 * Keeps the chosen definitions in a vector, in order of adding, beside a hash map from identity
 * text to vector index. Both change together, so each map value names the entry holding that
 * identity. Adding consults the map first; removal rebuilds both in one pass.
 */
#include "app/core/analysis_set.hpp"

#include "definitions/signal_names.hpp"

namespace tolvane::app {

std::string signal_identity(const SignalDefinition& definition) {
    return channel_prefix(definition) + message_identity_text(definition) + " " + std::to_string(definition.start_bit) +
           " " + definition.key();
}

bool AnalysisSet::contains(const SignalDefinition& definition) const {
    return positions_.contains(signal_identity(definition));
}

void AnalysisSet::put(const SignalDefinition& definition) {
    const auto [found, added] = positions_.try_emplace(signal_identity(definition), entries_.size());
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
        // kept.size() is the index the next line fills: removing position 1 of three moves entry 2
        // to index 1. The identity must be read before the entry is moved away.
        positions_.emplace(signal_identity(entries_[i]), kept.size());
        kept.push_back(std::move(entries_[i]));
    }
    entries_ = std::move(kept);
}

void AnalysisSet::clear() {
    entries_.clear();
    positions_.clear();
}

}  // namespace tolvane::app
