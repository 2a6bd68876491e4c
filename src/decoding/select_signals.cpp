// Resolving requested names to definitions.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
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

// "2:Engine.Speed" or "CAN 2: Engine.Speed": a name asked for on one channel (1 to 8).
struct ChannelQuery {
    int channel;  // counted from 0
    std::string_view name;
};

std::optional<ChannelQuery> channel_query(std::string_view query) {
    std::string_view rest = query;
    if (rest.starts_with("CAN")) rest.remove_prefix(3);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    if (rest.size() < 2 || rest[0] < '1' || rest[0] > '0' + kDefinitionChannels || rest[1] != ':') return std::nullopt;
    const int channel = rest[0] - '1';
    rest.remove_prefix(2);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    return ChannelQuery{channel, rest};
}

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
    // Each definition's name without its channel is its key unless the key is shared; only
    // then is the key made once more (kept where the index can point at it).
    const std::vector<std::string> names = distinct_signal_names(definitions);
    std::deque<std::string> shared_keys;
    std::array<bool, kDefinitionChannels> own_file{};
    for (std::uint32_t i = 0; i < definitions.size(); ++i) {
        const SignalDefinition& definition = definitions[i];
        const std::size_t prefix = definition.channel ? channel_prefix(definition).size() : 0;
        const std::string_view unscoped = std::string_view(names[i]).substr(prefix);
        const bool own_key = unscoped.size() == definition.message_name.size() + 1 + definition.name.size() &&
                             unscoped.starts_with(definition.message_name) &&
                             unscoped[definition.message_name.size()] == '.' && unscoped.ends_with(definition.name);
        const std::string_view key = own_key ? unscoped : std::string_view(shared_keys.emplace_back(definition.key()));
        add(definition.name, i);
        if (key != definition.name) add(key, i);
        if (!own_key) add(unscoped, i);
        if (prefix != 0) add(names[i], i);
        if (definition.channel && *definition.channel >= 0 && *definition.channel < kDefinitionChannels)
            own_file[static_cast<std::size_t>(*definition.channel)] = true;
    }

    SignalDefinitions selected;
    // A record met again is a repeat even when it compares unequal to itself (a NaN factor).
    std::vector<bool> taken(definitions.size(), false);
    std::unordered_set<const SignalDefinition*, SameRecordHash, SameRecord> selected_records;
    std::set<std::pair<std::uint32_t, int>> taken_for_channel;  // definitions of every channel chosen for one
    for (const std::string& query : requested) {
        const std::optional<ChannelQuery> on_channel = channel_query(query);
        auto found = by_text.find(query);
        if (found == by_text.end() && on_channel) found = by_text.find(on_channel->name);
        if (found == by_text.end()) throw ValueError("未找到信号 " + query + "，请使用 --list-signals 查看可选名称");
        const bool restricted = found->first != query;
        bool matched = false;
        for (std::uint32_t link = found->second.first; link != kEnd; link = links[link].next) {
            const std::uint32_t i = links[link].definition;
            const SignalDefinition& definition = definitions[i];
            if (restricted) {
                // The file that serves the channel: its own, else the one for every channel.
                const int channel = on_channel->channel;
                const bool serves =
                    own_file[static_cast<std::size_t>(channel)] ? definition.channel == channel : !definition.channel;
                if (!serves) continue;
                matched = true;
                if (definition.channel) {
                    if (taken[i] || selected_records.contains(&definition)) continue;
                    taken[i] = true;
                    selected_records.insert(&definition);
                    selected.push_back(definition);
                } else if (taken_for_channel.insert({i, channel}).second) {
                    selected.push_back(definition);
                    selected.back().channel = channel;
                }
                continue;
            }
            matched = true;
            if (taken[i] || selected_records.contains(&definition)) continue;
            taken[i] = true;
            selected_records.insert(&definition);
            selected.push_back(definition);
        }
        if (!matched) throw ValueError("未找到信号 " + query + "，请使用 --list-signals 查看可选名称");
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
            auto found = position.find(&selected[i]);
            std::string prefix;
            if (found == position.end() && selected[i].channel) {
                // Chosen for one channel from the file for every channel: that definition's name on the channel.
                SignalDefinition every_channel = selected[i];
                every_channel.channel.reset();
                found = position.find(&every_channel);
                prefix = channel_prefix(selected[i]);
            }
            if (found == position.end()) continue;
            keys[i] = prefix + names[found->second];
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
