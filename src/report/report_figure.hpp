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
#include "report/figure.hpp"
#include "report/signal_labels.hpp"

namespace tolvane {

inline constexpr std::array<std::string_view, 5> COLOR_CYCLE{"#58D6FF", "#FFB86B", "#B59CFF", "#52E3AA", "#FF7DAF"};

// The entries of the series that hold samples, in series order; a position here is
// the plotted index that picks colour and axis.
using PlottedSeries = std::vector<const SampleSeries::Entry*>;
PlottedSeries plotted_series(const SampleSeries& samples);

// The colour of plotted index `index`.
std::string_view series_color(std::size_t index, std::span<const std::string_view> colors = COLOR_CYCLE);

// "yaxis", "yaxis2", ... for plotted index 0, 1, ...
std::string y_axis_key(std::size_t index);

// Axis key -> settings, one per plotted series; `labels` hold escaped labels.
ordered_json build_y_axes(const PlottedSeries& populated, const SignalLabels& labels,
                          std::span<const std::string_view> colors);

// The whole figure; `labels` hold escaped labels, `texts` the report's language.
Figure build_report_figure(const PlottedSeries& populated, const SignalLabels& labels,
                           const std::optional<DateTime>& start_time, const ReportLanguage& texts);

}  // namespace tolvane
