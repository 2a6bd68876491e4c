/*
 * Hands out the embedded text resources as string views over byte arrays that are linked into the
 * program. Nothing is copied or allocated: each accessor pairs an array with its size, and the
 * views stay valid for the whole run because the arrays have static storage.
 */
#include "report/resources.hpp"

#include <cstddef>

// Declared outside the namespace because the names must match the global definitions. The array
// types carry no length here, so sizeof cannot be used and each size comes as a symbol of its own.
extern const unsigned char tolvane_plotly_js[];
extern const std::size_t tolvane_plotly_js_size;
extern const unsigned char tolvane_report_template[];
extern const std::size_t tolvane_report_template_size;
extern const unsigned char tolvane_report_style[];
extern const std::size_t tolvane_report_style_size;
extern const unsigned char tolvane_report_viewer[];
extern const std::size_t tolvane_report_viewer_size;
extern const unsigned char tolvane_report_chart_samples[];
extern const std::size_t tolvane_report_chart_samples_size;
extern const unsigned char tolvane_report_chart_lanes[];
extern const std::size_t tolvane_report_chart_lanes_size;
extern const unsigned char tolvane_report_chart_reduction[];
extern const std::size_t tolvane_report_chart_reduction_size;

namespace tolvane::resources {
namespace {

// The length is passed explicitly, so zero bytes inside a resource would not end it; callers must
// not count on a terminator after the view.
std::string_view view(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

std::string_view plotly_library() { return view(tolvane_plotly_js, tolvane_plotly_js_size); }
std::string_view report_template() { return view(tolvane_report_template, tolvane_report_template_size); }
std::string_view report_style() { return view(tolvane_report_style, tolvane_report_style_size); }
std::string_view report_viewer() { return view(tolvane_report_viewer, tolvane_report_viewer_size); }
std::string_view report_chart_samples() {
    return view(tolvane_report_chart_samples, tolvane_report_chart_samples_size);
}
std::string_view report_chart_lanes() { return view(tolvane_report_chart_lanes, tolvane_report_chart_lanes_size); }
std::string_view report_chart_reduction() {
    return view(tolvane_report_chart_reduction, tolvane_report_chart_reduction_size);
}

}  // namespace tolvane::resources
