#pragma once
// The analysis set: signal key to definition, in the order of first addition. Adding
// or removing thousands of signals at once costs one pass, not one pass per signal.
#include <string>
#include <unordered_map>
#include <vector>

#include "definitions/signal_definition.hpp"

namespace tolvane::app {

class AnalysisSet {
public:
    // A key added again keeps its place and now refers to the new definition.
    void put(const SignalDefinition& definition);
    // Removes the entries at `positions` (any order, duplicates allowed, out of range ignored).
    void remove_at(const std::vector<std::size_t>& positions);
    void clear();

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const SignalDefinitions& definitions() const { return entries_; }
    bool contains(const std::string& key) const { return positions_.contains(key); }

private:
    SignalDefinitions entries_;
    std::unordered_map<std::string, std::size_t> positions_;  // key -> index in entries_
};

}  // namespace tolvane::app
