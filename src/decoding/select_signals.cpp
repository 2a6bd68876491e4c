// Resolving requested names to definitions.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/errors.hpp"
#include "decoding/decoder.hpp"
#include "definitions/signal_names.hpp"

namespace tolvane {
namespace {

// Definitions compared by value, as the selection's rule for repeats asks.
struct SameRecordHash {
    std::size_t operator()(const SignalDefinition* definition) const noexcept {
        return std::hash<SignalDefinition>{}(*definition);
    }
};
struct SameRecord {
    bool operator()(const SignalDefinition* a, const SignalDefinition* b) const { return *a == *b; }
};

}  // namespace

SignalDefinitions select_signals(const SignalDefinitions& definitions, const std::vector<std::string>& requested) {
    // One index of names and keys, built once: every request is then a single look-up.
    // Each text heads a chain of the definitions it names, in definition order.
    struct Link {
        std::uint32_t definition;
        std::uint32_t next;
    };
    constexpr std::uint32_t kEnd = UINT32_MAX;
    struct Chain {
        std::uint32_t first, last;
    };
    std::vector<std::string> keys;
    keys.reserve(definitions.size());
    for (const SignalDefinition& definition : definitions) keys.push_back(definition.key());
    std::vector<Link> links;
    links.reserve(definitions.size() * 2);
    std::unordered_map<std::string_view, Chain> by_text;
    by_text.reserve(definitions.size() * 2);
    const auto add = [&](std::string_view text, std::uint32_t definition) {
        const auto link = static_cast<std::uint32_t>(links.size());
        links.push_back({definition, kEnd});
        const auto [entry, added] = by_text.try_emplace(text, Chain{link, link});
        if (!added) entry->second.last = links[entry->second.last].next = link;
    };
    const std::vector<std::string> names = distinct_signal_names(definitions);
    for (std::uint32_t i = 0; i < definitions.size(); ++i) {
        add(definitions[i].name, i);
        if (keys[i] != definitions[i].name) add(keys[i], i);
        if (names[i] != keys[i]) add(names[i], i);
    }

    SignalDefinitions selected;
    // A record met again is a repeat even when it compares unequal to itself (a NaN factor).
    std::vector<bool> taken(definitions.size(), false);
    std::unordered_set<const SignalDefinition*, SameRecordHash, SameRecord> selected_records;
    for (const std::string& query : requested) {
        const auto found = by_text.find(query);
        if (found == by_text.end()) throw ValueError("未找到信号 " + query + "，请使用 --list-signals 查看可选名称");
        for (std::uint32_t link = found->second.first; link != kEnd; link = links[link].next) {
            const std::uint32_t i = links[link].definition;
            if (taken[i] || selected_records.contains(&definitions[i])) continue;
            taken[i] = true;
            selected_records.insert(&definitions[i]);
            selected.push_back(definitions[i]);
        }
    }
    return selected;
}

std::vector<std::string> series_keys(const SignalDefinitions& selected, const SignalDefinitions* definitions) {
    std::vector<std::string> keys(selected.size());
    std::vector<bool> named(selected.size(), false);
    if (definitions && !definitions->empty()) {
        const std::vector<std::string> names = distinct_signal_names(*definitions);
        std::unordered_map<const SignalDefinition*, std::size_t, SameRecordHash, SameRecord> position;
        position.reserve(definitions->size());
        for (std::size_t i = 0; i < definitions->size(); ++i) position.try_emplace(&(*definitions)[i], i);
        for (std::size_t i = 0; i < selected.size(); ++i) {
            const auto found = position.find(&selected[i]);
            if (found == position.end()) continue;
            keys[i] = names[found->second];
            named[i] = true;
        }
    }
    // A definition that is not among them (or compares unequal to itself) is told apart
    // within the selection.
    if (std::find(named.begin(), named.end(), false) != named.end()) {
        const std::vector<std::string> names = distinct_signal_names(selected);
        for (std::size_t i = 0; i < selected.size(); ++i)
            if (!named[i]) keys[i] = names[i];
    }
    return keys;
}

}  // namespace tolvane
