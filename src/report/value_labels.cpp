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

// Escaped as labels are, but with the double quote as a numeric reference: the chart decodes
// numeric references and a few named ones, and would show "&quot;" as it stands.
std::string chart_text(std::string_view text) {
    const std::string escaped = html_escape(text);
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped.compare(i, 6, "&quot;") == 0) {
            out += "&#34;";
            i += 5;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

}  // namespace

ValueLabels value_labels_of(const SignalDefinitions& selected) {
    ValueLabels labels;
    for (const SignalDefinition& signal : selected) {
        if (signal.value_table.empty() || labels.contains(signal.key())) continue;
        std::vector<ValueLabel>& entries = labels[signal.key()];
        entries.reserve(signal.value_table.size());
        for (const ValueDescription& entry : signal.value_table) {
            const double value = scale_raw_value(static_cast<double>(entry.raw_value), signal);
            if (std::isfinite(value)) entries.push_back(ValueLabel{value, chart_text(entry.text)});
        }
    }
    return labels;
}

std::string tick_label(const ValueLabel& label) { return label.text + " (" + number_text(label.value) + ")"; }

}  // namespace tolvane
