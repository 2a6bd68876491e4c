#include "report/value_labels.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "decoding/decoder.hpp"
#include "report/html_escape.hpp"

namespace tolvane {
namespace {

// A decoded value is raw × factor + offset, which in binary floating point often lands a
// rounding step beside the decimal the definition means (3 × 0.05 gives 0.15000000000000002).
// The text is the shortest one of at most 15 significant digits, the digits a double always
// holds, that reads back as a double this close to the value; a value that needs more digits
// is written in full.
bool reads_back_as(std::string_view text, double value) {
    double read = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    return result.ec == std::errc{} &&
           std::abs(read - value) <= 4 * std::numeric_limits<double>::epsilon() * std::abs(value);
}

std::string number_text(double value) {
    if (value == 0.0) return "0";  // no "-0"
    char buffer[64];
    for (int digits = 1; digits <= std::numeric_limits<double>::digits10; ++digits) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
        const std::string_view text(buffer, result.ptr);
        if (text.find('e') == std::string_view::npos && reads_back_as(text, value)) return std::string(text);
    }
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
