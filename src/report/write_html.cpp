#include "report/write_html.hpp"

#include "common/buffered_output.hpp"
#include "common/errors.hpp"
#include "common/replacing_file.hpp"
#include "common/text_lines.hpp"
#include "i18n/language.hpp"
#include "i18n/report_text.hpp"
#include "report/absolute_times.hpp"
#include "report/chart_fragment.hpp"
#include "report/html_escape.hpp"
#include "report/page_template.hpp"
#include "report/product_version.hpp"
#include "report/report_figure.hpp"
#include "report/resources.hpp"
#include "report/signal_labels.hpp"

namespace tolvane {
namespace {

// Names from outside, such as a log's file name, may hold bytes that are no UTF-8. The
// page declares UTF-8, so each gets one repair that every part of the page shares:
// the title also keys the notes in the browser's storage.
std::string as_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string repaired;
    append_utf8_repaired(text, repaired);
    return repaired;
}

std::string catalogue_json() {
    ordered_json catalogue = ordered_json::object();
    for (const ReportLanguage& language : report_translations()) {
        ordered_json texts = ordered_json::object();
        for (const auto& [key, text] : language.texts) texts[key] = text;
        catalogue[language.code] = std::move(texts);
    }
    return script_safe_json(catalogue);
}

// Labels are cut to this many characters for display, so that one long name cannot stretch
// the page; a cut chip keeps the whole name as its tooltip.
constexpr std::size_t kMaxShownLabelCharacters = 80;

// `label` (UTF-8) cut after kMaxShownLabelCharacters characters, with an ellipsis; none when
// it is not longer.
std::optional<std::string> cut_label(std::string_view label) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if ((static_cast<unsigned char>(label[i]) & 0xC0) == 0x80) continue;  // inside a character
        if (characters++ == kMaxShownLabelCharacters) return std::string(label.substr(0, i)) + "…";
    }
    return std::nullopt;
}

std::string signal_chips(const PlottedSeries& plotted, const SignalLabels& shown, const SignalLabels& full) {
    std::string chips;
    for (std::size_t i = 0; i < plotted.size(); ++i) {
        const std::string& label = label_of(shown, plotted[i]->first);
        const std::string& whole = label_of(full, plotted[i]->first);
        chips += "<span class=\"signal-chip\"";
        if (label != whole) chips += " title=\"" + whole + "\"";
        chips += "><span style=\"background:";
        chips += series_color(i);
        chips += "\"></span>" + label + "</span>";
    }
    return chips;
}

// The header's note of frames left out for being too short, by signal; empty when none were.
std::string left_out_note(const SampleSeries& samples, const SignalLabels& labels, const ReportLanguage& texts) {
    if (!samples.any_left_out()) return {};
    std::string counts;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint64_t count = samples.left_out(i);
        if (count == 0) continue;
        // Labels may hold " · " themselves ("CAN 2 · Speed"): counts in brackets, commas between.
        if (!counts.empty()) counts += ", ";
        counts += label_of(labels, samples.entries()[i].first) + " (" + std::to_string(count) + ")";
    }
    // Styled in place: the style sheet, and so every report without such frames, stays as it was.
    return "<div class=\"left-out\" data-left-out-frames style=\"margin-top:8px;color:#FFB86B;font:13px/1.4 "
           "Consolas,monospace\"><span data-i18n=\"short_frames_left_out\">" +
           std::string(texts.text("short_frames_left_out")) + "</span> " + counts + "</div>\n";
}

// Stands for the chart in the expanded template: the chart is written straight to the
// file when its place comes, never held as one text.
constexpr char kChartPlace[] = "{{chart}}";

}  // namespace

void write_html(const std::string& path, const SampleSeries& samples, const std::string& title,
                const std::optional<DateTime>& start_time, Language language, const DefinitionTexts& definition_texts,
                SampleForm sample_form, const std::function<void()>& check_stop) {
    const std::string_view code = language_code(language);
    const ReportLanguage& texts = report_language(code);

    const PlottedSeries plotted = plotted_series(samples);
    if (plotted.empty()) throw ValueError("指定时间范围内没有匹配报文或信号样本", {"no_samples_in_range"});
    if (start_time) check_absolute_times(plotted, *start_time);

    SignalLabels labels = display_signal_labels(samples);
    SignalLabels full_labels = labels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::string label = as_utf8(labels[i].second);
        const std::optional<std::string> cut = cut_label(label);
        labels[i].second = chart_escape(cut.value_or(label));
        full_labels[i].second = chart_escape(label);
    }
    const std::string escaped_title = html_escape(as_utf8(title));
    const std::string product_mark = html_escape(product_mark_text());

    const Figure figure = build_report_figure(plotted, labels, start_time, texts, definition_texts);
    const std::string chips = signal_chips(plotted, labels, full_labels);
    const std::string left_out = left_out_note(samples, labels, texts);

    const FragmentOptions options{
        "can-scope-chart", {{"scrollZoom", true}, {"displaylogo", false}, {"responsive", true}}, sample_form};
    // The library element of the page's second copy is found in the fragment's start,
    // which holds all of it.
    const std::string fragment_start = fragment_library_part();
    const std::string_view library = find_library_element(fragment_start);

    const std::string catalogue = catalogue_json();
    // The head's chart script: the unpacking of packed traces and the chart's layouts, then the
    // reduction that uses both.
    const std::string chart_scripts = std::string(resources::report_chart_samples()) + "\n" +
                                      std::string(resources::report_chart_lanes()) + "\n" +
                                      std::string(resources::report_chart_reduction());
    const std::string language_json = script_safe_json(code);
    const std::vector<std::string_view> page =
        expand_template(resources::report_template(), [&](std::string_view field) -> std::string_view {
            if (field == "lang") return code;
            if (field == "title") return escaped_title;
            if (field == "style") return resources::report_style();
            if (field == "product_mark") return product_mark;
            if (field == "signal_chips") return chips;
            if (field == "left_out_frames") return left_out;
            if (field == "chart") return std::string_view(kChartPlace);
            if (field == "plotly_library") return library;
            if (field == "catalogue") return catalogue;
            if (field == "language") return language_json;
            if (field == "absolute_time") return start_time ? "true" : "false";
            if (field == "viewer") return resources::report_viewer();
            if (field == "chart_reduction") return chart_scripts;
            if (field.starts_with("text:")) return texts.text(field.substr(5));
            throw RuntimeError("Report template: unknown field " + std::string(field));
        });

    // An existing report is replaced only once the new one is complete. Binary mode: a report
    // has LF line ends whichever system wrote it, so the same inputs give the same file.
    ReplacingFile file(path, "wb");
    const auto stop_point = [&check_stop] {
        if (check_stop) check_stop();
    };
    BufferedOutput out([&](std::string_view piece) {
        stop_point();
        file.write(piece);
    });
    for (const std::string_view piece : page) {
        if (piece.data() != kChartPlace) {
            out.append(piece);
            continue;
        }
        out.append(fragment_start);
        write_fragment_chart_part(figure, options, out);
    }
    out.flush();
    stop_point();  // a stop during the writing leaves the report that was there
    file.commit();
}

}  // namespace tolvane
