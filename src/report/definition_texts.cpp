/*
 * Looks up the unit of each selected signal, escaped for the chart, and bundles those units with
 * the value labels under the same series keys.
 */
#include "report/definition_texts.hpp"

#include <vector>

#include "decoding/decoder.hpp"
#include "report/html_escape.hpp"

namespace tolvane {

SignalUnits units_of(const SignalDefinitions& selected, const SignalDefinitions* definitions) {
    SignalUnits units;
    const std::vector<std::string> keys = series_keys(selected, definitions);
    // `keys` runs parallel to `selected`; when two signals share a key, try_emplace keeps the
    // first unit.
    for (std::size_t i = 0; i < selected.size(); ++i)
        if (!selected[i].unit.empty()) units.try_emplace(keys[i], chart_escape(selected[i].unit));
    return units;
}

DefinitionTexts definition_texts_of(const SignalDefinitions& selected, const SignalDefinitions* definitions) {
    return {value_labels_of(selected, definitions), units_of(selected, definitions)};
}

const std::string& unit_of(const SignalUnits& units, const std::string& key) {
    // Static, so the returned reference outlives the call.
    static const std::string none;
    const auto found = units.find(key);
    return found == units.end() ? none : found->second;
}

}  // namespace tolvane
