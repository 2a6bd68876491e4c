#include "definitions/signal_names.hpp"

#include <cstdio>
#include <unordered_map>

namespace tolvane {
namespace {

std::unordered_map<std::string, std::vector<std::size_t>> shared_names(const std::vector<std::string>& names) {
    std::unordered_map<std::string, std::vector<std::size_t>> by_name;
    for (std::size_t i = 0; i < names.size(); ++i) by_name[names[i]].push_back(i);
    std::erase_if(by_name, [](const auto& entry) { return entry.second.size() < 2; });
    return by_name;
}

}  // namespace

std::string message_identity_text(const SignalDefinition& definition) {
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

    // Each step changes only the names that are still shared; the prefix keeps channels apart.
    for (const auto& [name, positions] : shared_names(names))
        for (const std::size_t i : positions) {
            const SignalDefinition& d = definitions[i];
            names[i] = channel_prefix(d) + d.message_name + " (" + message_identity_text(d) + ")." + d.name;
        }
    for (const auto& [name, positions] : shared_names(names))
        for (const std::size_t i : positions) names[i] += " (bit " + std::to_string(definitions[i].start_bit) + ")";
    for (const auto& [name, positions] : shared_names(names)) {
        int count = 0;
        for (const std::size_t i : positions) names[i] += " #" + std::to_string(++count);
    }
    return names;
}

}  // namespace tolvane
