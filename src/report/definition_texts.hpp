#pragma once
// What the definitions tell the report of each chosen signal beyond its samples: the texts of
// a status signal's values and the unit of its values.
#include <string>
#include <unordered_map>

#include "definitions/signal_definition.hpp"
#include "report/value_labels.hpp"

namespace tolvane {

// Signal key -> unit, HTML-escaped; keys whose signal names no unit are absent.
using SignalUnits = std::unordered_map<std::string, std::string>;

struct DefinitionTexts {
    ValueLabels value_labels;
    SignalUnits units;
};

// The units of the selected signals, by their keys in the sample series (series_keys with the
// same `definitions` as the decode).
SignalUnits units_of(const SignalDefinitions& selected, const SignalDefinitions* definitions = nullptr);

// Value labels and units of the selected signals, keyed as above.
DefinitionTexts definition_texts_of(const SignalDefinitions& selected, const SignalDefinitions* definitions = nullptr);

// The unit of series `key`; empty when it has none.
const std::string& unit_of(const SignalUnits& units, const std::string& key);

}  // namespace tolvane
