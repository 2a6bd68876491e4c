#include "report/value_labels.hpp"

#include <charconv>
#include <cmath>

#include "decoding/decoder.hpp"
#include "report/html_escape.hpp"

namespace tolvane {
namespace {

std::string number_text(double value) {
    if (value == 0.0) return "0";  // no "-0"
    char buffer[32];
    const auto result = std::abs(value) < 1e15 && value == std::floor(value)
                            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value))
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

ValueLabels value_labels_of(const SignalDefinitions& selected, const SignalDefinitions* definitions) {
    ValueLabels labels;
    const std::vector<std::string> keys = series_keys(selected, definitions);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const SignalDefinition& signal = selected[i];
        if (signal.value_table.empty() || labels.contains(keys[i])) continue;
        std::vector<ValueLabel>& entries = labels[keys[i]];
        entries.reserve(signal.value_table.size());
        for (const ValueDescription& entry : signal.value_table) {
            const double value = scale_raw_value(static_cast<double>(entry.raw_value), signal);
            if (std::isfinite(value)) entries.push_back(ValueLabel{value, chart_escape(entry.text)});
        }
    }
    return labels;
}

std::string tick_label(const ValueLabel& label) { return label.text + " (" + number_text(label.value) + ")"; }

}  // namespace tolvane
