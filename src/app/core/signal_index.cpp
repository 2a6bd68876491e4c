/*
 * Keeps the signal definitions in display order together with texts prepared for searching. assign
 * sorts positions by folded names and then fills three parallel vectors in that order, so one
 * position names the same signal in each of them. search returns such positions, which hold only
 * until the next assign.
 */
#include "app/core/signal_index.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <tuple>

#include "app/core/text_fold.hpp"
#include "common/white_space.hpp"
#include "definitions/signal_names.hpp"

namespace tolvane::app {

SignalRow signal_row(const SignalDefinition& definition) {
    // "0x", eight digits for a 32-bit identifier and the terminator take 11 bytes, so 16 are
    // enough.
    char digits[16];
    std::snprintf(digits, sizeof digits, "0x%X", definition.message_id);
    // A channel's own file: the channel before the name, so the index and its search tell
    // the channels apart ("CAN 2: Speed").
    return {channel_prefix(definition) + definition.name, definition.message_name, digits};
}

void SignalIndex::assign(const SignalDefinitions& definitions) {
    std::vector<std::string> signals, messages;
    signals.reserve(definitions.size());
    messages.reserve(definitions.size());
    for (const auto& definition : definitions) {
        signals.push_back(fold_case(definition.name));
        messages.push_back(fold_case(definition.message_name));
    }
    // Sorting positions rather than definitions leaves the folded names at their file index, where
    // the comparison looks them up without folding again.
    std::vector<std::size_t> order(definitions.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        // Compares names without the channel prefix, so equally named signals of several channels
        // stand together.
        return std::tie(signals[a], messages[a]) < std::tie(signals[b], messages[b]);
    });

    sorted_.clear();
    rows_.clear();
    haystacks_.clear();
    sorted_.reserve(order.size());
    rows_.reserve(order.size());
    haystacks_.reserve(order.size());
    for (const auto i : order) {
        const SignalDefinition& definition = definitions[i];
        sorted_.push_back(definition);
        rows_.push_back(signal_row(definition));
        // Folded as a whole, so the identifier "0x1A" is stored as "0x1a" and a query in either
        // case finds it.
        haystacks_.push_back(fold_case(channel_prefix(definition) + definition.key() + " " + definition.message_name +
                                       " " + rows_.back().can_id));
    }
}

std::vector<std::size_t> SignalIndex::search(std::string_view query) const {
    const std::string needle = fold_case(trim_white_space(query));
    std::vector<std::size_t> found;
    found.reserve(needle.empty() ? sorted_.size() : 64);
    for (std::size_t i = 0; i < haystacks_.size(); ++i)
        if (needle.empty() || haystacks_[i].find(needle) != std::string::npos) found.push_back(i);
    return found;
}

}  // namespace tolvane::app
