/*
 * Builds the plotly.js figure of a report from the decoded series. plotted_series first drops the
 * empty ones, and the position of a series in that list then decides its color, its y axis and the
 * side that axis stands on, so traces and axes must be built from the same list. A signal with
 * value labels gets a text readout on hover and, unless there are too many, labelled ticks; other
 * signals show the number with its unit, if any. The list and the figure point into the caller's
 * samples, which must outlive both.
 */
#include "report/report_figure.hpp"

namespace tolvane {
namespace {

constexpr std::string_view kGridColor = "rgba(147, 180, 220, 0.14)";
constexpr std::string_view kZeroLineColor = "rgba(147, 180, 220, 0.22)";

// "y" or "yaxis" for index 0, followed by index + 1 for the others.
std::string numbered(std::string name, std::size_t index) {
    // plotly.js leaves the first axis unnumbered and calls the second "y2" in a trace and "yaxis2"
    // in the layout.
    if (index != 0) name += std::to_string(index + 1);
    return name;
}

std::string trace_axis_reference(std::size_t index) { return numbered("y", index); }

ordered_json x_axis(bool absolute_time, const ReportLanguage& texts) {
    ordered_json axis{
        {"title", {{"text", texts.text(absolute_time ? "actual_time" : "relative_time")}}},
        {"showgrid", true},
        {"gridcolor", kGridColor},
        {"zeroline", false},
        {"showspikes", true},
        {"spikemode", "across"},
        {"spikesnap", "cursor"},
        {"spikecolor", "#F6FBFF"},
        {"spikethickness", 1},
    };
    // The clock format and the range buttons suit a date axis; times in seconds keep plain numeric
    // ticks.
    if (absolute_time) {
        axis["tickformat"] = "%H:%M:%S.%L";
        axis["rangeselector"] = {
            {"bgcolor", "#16243A"},
            {"activecolor", "#1F5A78"},
            {"font", {{"color", "#C8D9EC"}}},
            {"buttons", ordered_json::array({
                            {{"count", 5}, {"label", "5 s"}, {"step", "second"}, {"stepmode", "backward"}},
                            {{"count", 30}, {"label", "30 s"}, {"step", "second"}, {"stepmode", "backward"}},
                            {{"label", "All"}, {"step", "all"}},
                        })},
        };
    }
    return axis;
}

ordered_json margin(std::size_t plotted) {
    // Free axes alternate right, left, right, ... beside the first (left) axis.
    const auto left_axes = static_cast<long>((plotted + 1) / 2);
    const auto right_axes = static_cast<long>(plotted / 2);
    // The base margin on the left already covers the first axis; each further axis adds 76 on its
    // side. Three series give two left axes and one right, so l is 148 and r is 128.
    return {{"l", 72 + (left_axes - 1) * 76}, {"r", 52 + right_axes * 76}, {"t", 36}, {"b", 60}};
}

// An empty list counts as no labels, so callers need test only for null. The pointer refers into
// `value_labels`.
const std::vector<ValueLabel>* labels_for(const ValueLabels& value_labels, const std::string& key) {
    const auto found = value_labels.find(key);
    return found == value_labels.end() || found->second.empty() ? nullptr : &found->second;
}

void add_value_ticks(ordered_json& axis, const std::vector<ValueLabel>& labels) {
    // With too many labels the axis keeps its numeric ticks; the trace still carries the full
    // table in its meta.
    if (labels.size() > kMaxValueTicks) return;
    // Filled in step, since plotly.js pairs tickvals and ticktext by position.
    ordered_json values = ordered_json::array();
    ordered_json texts = ordered_json::array();
    for (const ValueLabel& label : labels) {
        values.push_back(label.value);
        texts.push_back(tick_label(label));
    }
    axis["tickmode"] = "array";
    axis["tickvals"] = std::move(values);
    axis["ticktext"] = std::move(texts);
}

// The trace's meta: its value table and its unit, each only when it has one.
ordered_json trace_meta(const std::vector<ValueLabel>* labels, const std::string& unit) {
    ordered_json meta = ordered_json::object();
    if (labels) {
        ordered_json table = ordered_json::array();
        for (const ValueLabel& label : *labels) table.push_back(ordered_json::array({label.value, label.text}));
        meta["value_table"] = std::move(table);
    }
    if (!unit.empty()) meta["unit"] = unit;
    return meta;
}

}  // namespace

std::string hover_template(const ReportLanguage& texts, bool with_value_text, std::string_view unit) {
    // With value texts the readout comes from the point's customdata and the unit is left out.
    std::string readout = with_value_text ? "%{customdata}" : "%{y}";
    if (!with_value_text && !unit.empty()) {
        // The chart reads "%{...}" in a template as a placeholder; a unit's "%" goes in as the
        // character reference the chart turns back into "%".
        readout += ' ';
        // `unit` is expected to be escaped already (units_of does it), so nothing but "%" is
        // replaced here; "km/h" gives "%{y} km/h".
        for (const char c : unit) {
            if (c == '%')
                readout += "&#37;";
            else
                readout += c;
        }
    }
    return texts.text("time") + "：%{x}<br>" + texts.text("value") + "：" + readout + "<extra></extra>";
}

PlottedSeries plotted_series(const SampleSeries& samples) {
    PlottedSeries plotted;
    for (const auto& entry : samples.entries())
        if (!entry.second.empty()) plotted.push_back(&entry);
    return plotted;
}

std::string_view series_color(std::size_t index, std::span<const std::string_view> colors) {
    // Wraps around: with 3 colors, index 4 takes color 1. `colors` must not be empty, or the
    // modulo divides by zero.
    return colors[index % colors.size()];
}

std::string y_axis_key(std::size_t index) { return numbered("yaxis", index); }

ordered_json build_y_axes(const PlottedSeries& populated, const SignalLabels& labels,
                          std::span<const std::string_view> colors, const ValueLabels& value_labels) {
    ordered_json axes = ordered_json::object();
    for (std::size_t i = 0; i < populated.size(); ++i) {
        const std::string_view color = series_color(i, colors);
        ordered_json axis{
            {"title", {{"text", label_of(labels, populated[i]->first)}, {"font", {{"color", color}}}}},
            {"tickfont", {{"color", color}}},
            {"linecolor", color},
            {"tickcolor", color},
            {"fixedrange", false},
            {"automargin", true},
            {"gridcolor", kGridColor},
            {"zerolinecolor", kZeroLineColor},
        };
        if (i == 0) {
            axis["showgrid"] = true;
            axis["zeroline"] = true;
        } else {
            // Grids of several scales would cross at different spacings, so the first axis alone
            // draws one.
            axis["showgrid"] = false;
            axis["zeroline"] = false;
            axis["overlaying"] = "y";
            // Index 1 goes right, 2 left, 3 right, the same split that margin() counts.
            axis["side"] = i % 2 == 1 ? "right" : "left";
            axis["anchor"] = "free";
            // plotly.js applies autoshift to free axes, moving them apart so that they don't cover
            // one another.
            axis["autoshift"] = true;
        }
        if (const auto* table = labels_for(value_labels, populated[i]->first)) add_value_ticks(axis, *table);
        axes[y_axis_key(i)] = std::move(axis);
    }
    return axes;
}

Figure build_report_figure(const PlottedSeries& populated, const SignalLabels& labels,
                           const std::optional<DateTime>& start_time, const ReportLanguage& texts,
                           const DefinitionTexts& definition_texts) {
    const ValueLabels& value_labels = definition_texts.value_labels;
    Figure figure;
    for (std::size_t i = 0; i < populated.size(); ++i) {
        const auto& [key, pairs] = *populated[i];
        Trace trace;
        // The same index and color cycle as in the build_y_axes call below give the line the color
        // of its axis. Shape "hv" holds each value until the next sample.
        trace.attributes = {
            {"type", "scattergl"},
            {"mode", "lines"},
            {"name", label_of(labels, key)},
            {"yaxis", trace_axis_reference(i)},
            {"line", {{"shape", "hv"}, {"width", 1.8}, {"color", series_color(i, kColorCycle)}}},
        };
        const auto* table = labels_for(value_labels, key);
        const std::string& unit = unit_of(definition_texts.units, key);
        // The same pointer decides the readout and the meta, so a template that reads customdata
        // comes with a value table.
        trace.attributes["hovertemplate"] = hover_template(texts, table != nullptr, unit);
        if (table || !unit.empty()) trace.attributes["meta"] = trace_meta(table, unit);
        trace.data = {&pairs, start_time};
        figure.add_trace(std::move(trace));
    }

    ordered_json layout{
        {"height", 720},
        {"paper_bgcolor", "#0A111E"},
        {"plot_bgcolor", "#0E1929"},
        {"hovermode", "x unified"},
        {"dragmode", "zoom"},
        {"font", {{"family", "Segoe UI, Microsoft YaHei, sans-serif"}, {"color", "#D8E6F5"}}},
        {"legend", {{"orientation", "h"}, {"y", 1.12}, {"x", 0}, {"font", {{"color", "#C8D9EC"}}}}},
        {"xaxis", x_axis(start_time.has_value(), texts)},
    };
    const ordered_json y_axes = build_y_axes(populated, labels, kColorCycle, value_labels);
    // Axis keys such as "yaxis2" are top-level layout members, beside "xaxis".
    for (const auto& [key, axis] : y_axes.items()) layout[key] = axis;
    layout["margin"] = margin(populated.size());
    figure.update_layout(layout);
    return figure;
}

}  // namespace tolvane
