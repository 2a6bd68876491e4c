/*
 * Builds one name per definition, starting from the short form and lengthening only those that
 * still collide. Each pass gives the indexes still shared to the next, while the names keep their
 * positions. The channel prefix is there from the start, so equal keys on different channels do
 * not collide.
 */
#include "definitions/signal_names.hpp"

#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace tolvane {
namespace {

// Those of `candidates` whose name another of them shares, in order. Names refined from
// shared ones hold the identifier in brackets, which no key does, so each step looks only
// at the names the step before left shared.
std::vector<std::size_t> shared_names(const std::vector<std::string>& names,
                                      const std::vector<std::size_t>& candidates) {
    // The keys are views into `names`, so no name may change while this map lives; callers rename
    // only after the return.
    std::unordered_map<std::string_view, std::size_t> uses;
    uses.reserve(candidates.size());
    for (const std::size_t i : candidates) ++uses[names[i]];
    std::vector<std::size_t> shared;
    for (const std::size_t i : candidates)
        if (uses[names[i]] > 1) shared.push_back(i);
    return shared;
}

}  // namespace

std::string message_identity_text(const SignalDefinition& definition) {
    // The longest text, "0x", eight hex digits, "x" and the terminator, takes 12 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X%s", static_cast<unsigned>(definition.message_id),
                  definition.is_extended ? "x" : "");
    return text;
}

std::string channel_prefix(const SignalDefinition& definition) {
    return definition.channel ? "CAN " + std::to_string(*definition.channel + 1) + ": " : std::string();
}

std::vector<std::string> distinct_signal_names(const SignalDefinitions& definitions) {
    std::vector<std::string> names;
    names.reserve(definitions.size());
    for (const SignalDefinition& definition : definitions)
        names.push_back(channel_prefix(definition) + definition.key());

    std::vector<std::size_t> shared(names.size());
    for (std::size_t i = 0; i < shared.size(); ++i) shared[i] = i;
    shared = shared_names(names, shared);
    // Rebuilt, not appended to, because the identifier goes in the middle.
    for (const std::size_t i : shared) {
        const SignalDefinition& d = definitions[i];
        names[i] = channel_prefix(d) + d.message_name + " (" + message_identity_text(d) + ")." + d.name;
    }
    shared = shared_names(names, shared);
    for (const std::size_t i : shared) names[i] += " (bit " + std::to_string(definitions[i].start_bit) + ")";
    shared = shared_names(names, shared);
    // Owns its keys, since the loop changes the names it counts.
    std::unordered_map<std::string, int> count;
    for (const std::size_t i : shared) {
        // Counted before the suffix is added: two equal names become "#1" and "#2".
        const int number = ++count[names[i]];
        names[i] += " #" + std::to_string(number);
    }
    return names;
}

}  // namespace tolvane
