/*
 * Builds the HTML of a chart in two parts that must follow each other: the first opens the outer
 * div and inlines the library, the second adds the chart element and its drawing script and closes
 * that div. The library element can later be cut out again by its marker.
 */
#include "report/chart_fragment.hpp"

#include "common/errors.hpp"
#include "report/html_escape.hpp"
#include "report/resources.hpp"

namespace tolvane {
namespace {

std::string chart_style(const ordered_json& layout) {
    const auto height = layout.find("height");
    // A layout height of 600 gives "height:600px; width:100%;"; without a number the chart takes
    // the height of its container.
    if (height != layout.end() && height->is_number()) return "height:" + height->dump() + "px; width:100%;";
    return "height:100%; width:100%;";
}

}  // namespace

std::string fragment_library_part() {
    const std::string_view library = resources::plotly_library();
    std::string out;
    // The tags and the marker take fewer than 128 characters, so the large library text is not
    // moved by a later append.
    out.reserve(library.size() + 128);
    out += "<div>\n<script type=\"text/javascript\">";
    out += library;
    out += "\n";
    out += kPlotlyLibraryMarker;
    out += ";</script>\n";
    return out;
}

void write_fragment_chart_part(const Figure& figure, const FragmentOptions& options, BufferedOutput& out) {
    const std::string id = script_safe_json(options.element_id, NonAscii::escaped);
    // The element id is escaped twice, as HTML for the attribute and as JSON for the script, and
    // both must name the same element.
    out += "<div id=\"" + html_escape(options.element_id) + "\" class=\"plotly-graph-div\" style=\"" +
           chart_style(figure.layout()) + "\"></div>\n";
    out += "<script type=\"text/javascript\">\nPlotly.newPlot(" + id + ", ";
    append_figure_data(figure, out, options.sample_form);
    out += ", ";
    std::string settings;
    append_script_safe_json(figure.layout(), settings, NonAscii::escaped);
    settings += ", ";
    append_script_safe_json(options.config, settings, NonAscii::escaped);
    out += settings;
    out += ");\n</script>\n</div>";
}

std::string render_fragment(const Figure& figure, const FragmentOptions& options) {
    std::string out = fragment_library_part();
    BufferedOutput chart(append_to(out));
    write_fragment_chart_part(figure, options, chart);
    // The text still held in the buffer has to reach `out` before it is returned.
    chart.flush();
    return out;
}

std::string_view find_library_element(std::string_view fragment) {
    static constexpr std::string_view kOpenTag = "<script";
    static constexpr std::string_view kCloseTag = "</script>";
    const auto fail = [] { throw ValueError("Unable to prepare the Plotly library for report export."); };

    const auto marker = fragment.find(kPlotlyLibraryMarker);
    if (marker == std::string_view::npos || marker < kOpenTag.size()) fail();
    // The search starts one tag length before the marker, so a marker at 40 allows a tag at 33 at
    // the latest. The check above keeps this subtraction from wrapping below zero.
    const auto start = fragment.rfind(kOpenTag, marker - kOpenTag.size());
    if (start == std::string_view::npos) fail();
    const auto close = fragment.find(kCloseTag, marker + kPlotlyLibraryMarker.size());
    if (close == std::string_view::npos) fail();
    return fragment.substr(start, close + kCloseTag.size() - start);
}

}  // namespace tolvane
