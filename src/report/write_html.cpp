#include "report/write_html.hpp"

#include "common/errors.hpp"
#include "common/replacing_file.hpp"
#include "i18n/language.hpp"
#include "i18n/report_text.hpp"
#include "report/chart_fragment.hpp"
#include "report/html_escape.hpp"
#include "report/page_template.hpp"
#include "report/product_version.hpp"
#include "report/report_figure.hpp"
#include "report/resources.hpp"
#include "report/signal_labels.hpp"

namespace tolvane {
namespace {

std::string catalogue_json() {
    ordered_json catalogue = ordered_json::object();
    for (const ReportLanguage& language : report_translations()) {
        ordered_json texts = ordered_json::object();
        for (const auto& [key, text] : language.texts) texts[key] = text;
        catalogue[language.code] = std::move(texts);
    }
    return script_safe_json(catalogue);
}

std::string signal_chips(const PlottedSeries& plotted, const SignalLabels& labels) {
    std::string chips;
    for (std::size_t i = 0; i < plotted.size(); ++i) {
        chips += "<span class=\"signal-chip\"><span style=\"background:";
        chips += series_color(i);
        chips += "\"></span>" + label_of(labels, plotted[i]->first) + "</span>";
    }
    return chips;
}

// The page goes out piece by piece, so the large chart text is never copied again;
// an existing report is replaced only once the new one is complete. Text mode: the
// report has the platform's line ends (CR LF on Windows).
void write_pieces(const std::string& path, const std::vector<std::string_view>& pieces) {
    ReplacingFile file(path, "w");
    for (const std::string_view piece : pieces) file.write(piece);
    file.commit();
}

}  // namespace

void write_html(const std::string& path, const SampleSeries& samples, const std::string& title,
                const std::optional<DateTime>& start_time, const std::string& language) {
    const std::string code = normalize_language(language);
    const ReportLanguage& texts = report_language(code);

    const PlottedSeries plotted = plotted_series(samples);
    if (plotted.empty()) throw ValueError("指定时间范围内没有匹配报文或信号样本");

    SignalLabels labels = display_signal_labels(samples);
    for (auto& entry : labels) entry.second = html_escape(entry.second);
    const std::string escaped_title = html_escape(title);
    const std::string product_mark = html_escape(product_mark_text());

    const Figure figure = build_report_figure(plotted, labels, start_time, texts);
    const std::string chips = signal_chips(plotted, labels);

    const FragmentOptions options{
        "can-scope-chart", {{"scrollZoom", true}, {"displaylogo", false}, {"responsive", true}}};
    const std::string fragment = render_fragment(figure, options);
    const std::string_view library = find_library_element(fragment);

    const std::string catalogue = catalogue_json();
    const std::string language_json = script_safe_json(code);
    const std::vector<std::string_view> page =
        expand_template(resources::report_template(), [&](std::string_view field) -> std::string_view {
            if (field == "lang") return code;
            if (field == "title") return escaped_title;
            if (field == "style") return resources::report_style();
            if (field == "product_mark") return product_mark;
            if (field == "signal_chips") return chips;
            if (field == "chart") return fragment;
            if (field == "plotly_library") return library;
            if (field == "catalogue") return catalogue;
            if (field == "language") return language_json;
            if (field == "absolute_time") return start_time ? "true" : "false";
            if (field == "viewer") return resources::report_viewer();
            if (field == "chart_reduction") return resources::report_chart_reduction();
            if (field.starts_with("text:")) return texts.text(field.substr(5));
            throw RuntimeError("Report template: unknown field " + std::string(field));
        });
    write_pieces(path, page);
}

}  // namespace tolvane
