#pragma once
// The analysis set: signal key to definition, in the order of first addition.
#include <string>
#include <utility>
#include <vector>

#include "definitions/signal_definition.hpp"

namespace tolvane::app {

// A key added again keeps its place and now refers to the new definition.
class SignalSelection {
public:
    void put(const SignalDefinition& definition);
    void remove(const std::string& key);
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::vector<std::pair<std::string, SignalDefinition>>& entries() const { return entries_; }
    SignalDefinitions definitions() const;

private:
    std::vector<std::pair<std::string, SignalDefinition>> entries_;
};

}  // namespace tolvane::app
