/*
 * Derives the labels a report shows for its signal keys. Each key is split into an optional
 * channel and the rest, the part after the last dot is shortened, and labels that turn out to be
 * shared are then replaced by longer ones. The result keeps the order of the series, one label per
 * entry.
 */
#include "report/signal_labels.hpp"

#include <array>
#include <unordered_map>

namespace tolvane {

std::string compact_signal_label(std::string_view signal_name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kFixed{{
        {"VDC_PercentInstantneousPower", "Power (%)"},
        {"VIU_DrvrSeatBeltIndcrReq", "Driver belt"},
        {"VIU_PassSeatBeltIndcrReq", "Passenger belt"},
    }};
    // Looked up before the prefix is cut, since these names start with the same prefixes.
    for (const auto& [name, label] : kFixed)
        if (signal_name == name) return std::string(label);
    if (signal_name.starts_with("VDC_") || signal_name.starts_with("VIU_")) signal_name.remove_prefix(4);
    return std::string(signal_name);
}

namespace {

// A key of a signal of one channel's file, "CAN 2: Engine.Speed", taken apart; a key
// without that prefix has no channel.
struct KeyParts {
    // Both views point into the key handed to key_parts, so they must not outlive it.
    std::string_view channel;  // "2", or empty
    std::string_view rest;     // "Engine.Speed"
};

KeyParts key_parts(std::string_view key) {
    if (!key.starts_with("CAN ")) return {{}, key};
    std::size_t end = 4;
    while (end < key.size() && key[end] >= '0' && key[end] <= '9') ++end;
    // At least one digit and then ": " are required; "CAN : Speed" and "CAN 2:Speed" count as keys
    // without a channel.
    if (end == 4 || key.substr(end, 2) != ": ") return {{}, key};
    return {key.substr(4, end - 4), key.substr(end + 2)};
}

}  // namespace

SignalLabels display_signal_labels(const SampleSeries& samples) {
    // Labels carry the channel ("CAN 2 · Speed") when the signals come from more than one
    // channel's file (the file for every channel counts as one).
    std::unordered_map<std::string_view, int> channels;
    // Keys without a channel share the empty entry, so "Engine.Speed" beside "CAN 2: Engine.Speed"
    // makes two and turns the channels on.
    for (const auto& entry : samples.entries()) ++channels[key_parts(entry.first).channel];
    const bool show_channels = channels.size() > 1;
    const auto with_channel = [&](const KeyParts& parts, std::string label) {
        if (!show_channels || parts.channel.empty()) return label;
        return "CAN " + std::string(parts.channel) + " · " + label;
    };

    SignalLabels short_labels;
    short_labels.reserve(samples.size());
    std::unordered_map<std::string, int> uses;
    for (const auto& [key, pairs] : samples.entries()) {
        const KeyParts parts = key_parts(key);
        const auto dot = parts.rest.rfind('.');
        const std::string_view name = dot == std::string::npos ? parts.rest : parts.rest.substr(dot + 1);
        short_labels.emplace_back(key, with_channel(parts, compact_signal_label(name)));
        // Counts the finished label, channel included: "CAN 1 · Speed" and "CAN 2 · Speed" do not
        // clash.
        ++uses[short_labels.back().second];
    }
    // Needs the complete counts, hence a second pass. Engine.Speed and Gearbox.Speed both shorten
    // to "Speed", so both get their full keys back, not just the later one.
    for (auto& [key, label] : short_labels) {
        if (uses[label] < 2) continue;
        const KeyParts parts = key_parts(key);
        label = show_channels && !parts.channel.empty() ? with_channel(parts, std::string(parts.rest)) : key;
    }
    return short_labels;
}

// May return a reference to `key` itself, so a temporary key must not be passed if the result is
// kept.
const std::string& label_of(const SignalLabels& labels, const std::string& key) {
    for (const auto& [k, label] : labels)
        if (k == key) return label;
    return key;
}

}  // namespace tolvane
