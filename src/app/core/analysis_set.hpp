#pragma once
// The analysis set: the chosen signals, in the order of first addition. Adding or removing
// thousands of signals at once costs one pass, not one pass per signal. Two definitions
// that share "Message.Signal" (two messages of one name on two identifiers, two signals of
// one name in one message, or one signal of two channels' files) are two signals.
#include <string>
#include <unordered_map>
#include <vector>

#include "definitions/signal_definition.hpp"

namespace tolvane::app {

// What tells one signal from another: channel, message identity, start bit and key.
std::string signal_identity(const SignalDefinition& definition);

class AnalysisSet {
public:
    // A signal added again keeps its place and now refers to the new definition.
    void put(const SignalDefinition& definition);
    // Removes the entries at `positions` (any order, duplicates allowed, out of range ignored).
    void remove_at(const std::vector<std::size_t>& positions);
    void clear();

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const SignalDefinitions& definitions() const { return entries_; }
    bool contains(const SignalDefinition& definition) const;

private:
    SignalDefinitions entries_;
    std::unordered_map<std::string, std::size_t> positions_;  // signal_identity -> index in entries_
};

}  // namespace tolvane::app
