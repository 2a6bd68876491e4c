#include "app/window/signal_selection.hpp"

#include <algorithm>

namespace tolvane::app {

void SignalSelection::put(const SignalDefinition& definition) {
    const std::string key = definition.key();
    for (auto& entry : entries_)
        if (entry.first == key) {
            entry.second = definition;
            return;
        }
    entries_.emplace_back(key, definition);
}

void SignalSelection::remove(const std::string& key) {
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
}

SignalDefinitions SignalSelection::definitions() const {
    SignalDefinitions chosen;
    for (const auto& entry : entries_) chosen.push_back(entry.second);
    return chosen;
}

}  // namespace tolvane::app
