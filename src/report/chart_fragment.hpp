#pragma once
// Renders a figure into an HTML fragment that carries plotly.js inline.
#include <string>
#include <string_view>

#include "common/buffered_output.hpp"
#include "report/figure.hpp"

namespace tolvane {

// Closes the inline library script; the fragment's library element is found by it.
inline constexpr std::string_view kPlotlyLibraryMarker = "window.Plotly = Plotly";

struct FragmentOptions {
    std::string element_id;
    ordered_json config = ordered_json::object();
    SampleForm sample_form = SampleForm::packed_when_large;
};

// The fragment, in order: the library script element (the whole plotly.js, then the
// marker), the chart element, and a script drawing the figure there with the config (in
// ASCII alone, see NonAscii). No html, head or body.
std::string render_fragment(const Figure& figure, const FragmentOptions& options);

// The fragment in two parts: its start up to and including the library element (which
// does not depend on the figure), and the rest, written straight to `out`.
std::string fragment_library_part();
void write_fragment_chart_part(const Figure& figure, const FragmentOptions& options, BufferedOutput& out);

// The library script element of a fragment, tags included: from the last "<script"
// wholly before the first marker to the end of the first "</script>" after it.
// Raises ValueError when any of the three is missing.
std::string_view find_library_element(std::string_view fragment);

}  // namespace tolvane
