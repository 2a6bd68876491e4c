#pragma once
// The texts of status signals' values as the chart shows them: each table entry stands at
// the value a sample of that raw value decodes to (raw × factor + offset), so a sample is
// looked up by its plotted value whatever the scaling.
#include <string>
#include <unordered_map>
#include <vector>

#include "definitions/signal_definition.hpp"

namespace tolvane {

struct ValueLabel {
    double value = 0.0;  // the decoded value of the entry's raw value
    std::string text;    // HTML-escaped (the double quote as "&#34;")
    bool operator==(const ValueLabel&) const = default;
};

// Signal key -> labels in table order; keys without a table are absent.
using ValueLabels = std::unordered_map<std::string, std::vector<ValueLabel>>;

// The labels of every selected signal that has a value table, by its key in the sample series
// (series_keys with the same `definitions` as the decode).
ValueLabels value_labels_of(const SignalDefinitions& selected, const SignalDefinitions* definitions = nullptr);

// "N (0)": the text and the value, as an axis tick says it.
std::string tick_label(const ValueLabel& label);

}  // namespace tolvane
