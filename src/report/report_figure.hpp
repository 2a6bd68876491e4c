#pragma once
// The chart of one report: a step line per signal on a shared time axis, each signal
// on a y axis of its own in its own colour, dark theme.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.hpp"
#include "decoding/sample_series.hpp"
#include "i18n/report_text.hpp"
#include "report/definition_texts.hpp"
#include "report/figure.hpp"
#include "report/signal_labels.hpp"
#include "report/value_labels.hpp"

namespace tolvane {

inline constexpr std::array<std::string_view, 5> kColorCycle{"#58D6FF", "#FFB86B", "#B59CFF", "#52E3AA", "#FF7DAF"};

// The entries of the series that hold samples, in series order; a position here is
// the plotted index that picks colour and axis.
using PlottedSeries = std::vector<const SampleSeries::Entry*>;
PlottedSeries plotted_series(const SampleSeries& samples);

// The colour of plotted index `index`.
std::string_view series_color(std::size_t index, std::span<const std::string_view> colors = kColorCycle);

// "yaxis", "yaxis2", ... for plotted index 0, 1, ...
std::string y_axis_key(std::size_t index);

// Status signals show at most this many value texts as axis ticks; larger tables keep
// numeric ticks (their texts still show in the readouts).
inline constexpr std::size_t kMaxValueTicks = 16;

// Axis key -> settings, one per plotted series; `labels` hold escaped labels. A series
// with value labels gets a tick at each value, labelled "text (value)".
ordered_json build_y_axes(const PlottedSeries& populated, const SignalLabels& labels,
                          std::span<const std::string_view> colors, const ValueLabels& value_labels = {});

// The whole figure; `labels` hold escaped labels, `texts` the report's language. The trace
// of a series with value labels carries them as meta.value_table ([value, text] pairs) for
// the viewer's readouts, and that of a series with a unit carries it as meta.unit.
Figure build_report_figure(const PlottedSeries& populated, const SignalLabels& labels,
                           const std::optional<DateTime>& start_time, const ReportLanguage& texts,
                           const DefinitionTexts& definition_texts = {});

// The hover template of a trace. A status signal's reads its value readout from customdata,
// which the viewer fills: the chart would otherwise show a tick's text for "%{y}". A number
// readout is followed by the signal's `unit` (escaped) when it has one; a status signal's
// readout holds it already.
std::string hover_template(const ReportLanguage& texts, bool with_value_text, std::string_view unit = {});

}  // namespace tolvane
