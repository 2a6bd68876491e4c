/*
 * Turns signal keys into short display labels. A key loses everything up to its last dot and the
 * rest is shortened; keys whose labels would collide show in full instead. The result keeps series
 * order, and label_of searches it linearly by key.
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
    for (const auto& [name, label] : kFixed)
        if (signal_name == name) return std::string(label);
    // At most one prefix goes: "VDC_VIU_X" becomes "VIU_X".
    if (signal_name.starts_with("VDC_") || signal_name.starts_with("VIU_")) signal_name.remove_prefix(4);
    return std::string(signal_name);
}

SignalLabels display_signal_labels(const SampleSeries& samples) {
    SignalLabels short_labels;
    short_labels.reserve(samples.size());
    std::unordered_map<std::string, int> uses;
    for (const auto& [key, pairs] : samples.entries()) {
        const auto dot = key.rfind('.');
        const std::string_view name =
            dot == std::string::npos ? std::string_view(key) : std::string_view(key).substr(dot + 1);
        short_labels.emplace_back(key, compact_signal_label(name));
        ++uses[short_labels.back().second];
    }
    // Needs the finished counts, hence a second pass: "A.Speed" and "B.Speed" both count under
    // "Speed", so both get their full key.
    for (auto& [key, label] : short_labels)
        if (uses[label] > 1) label = key;
    return short_labels;
}

const std::string& label_of(const SignalLabels& labels, const std::string& key) {
    for (const auto& [k, label] : labels)
        if (k == key) return label;
    return key;
}

}  // namespace tolvane
