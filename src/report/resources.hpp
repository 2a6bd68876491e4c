#pragma once
// Text resources compiled into the report library (see CMakeLists.txt here).
#include <string_view>

namespace tolvane::resources {

std::string_view plotly_library();          // plotly.min.js of the pinned npm package
std::string_view report_template();         // report_template.html
std::string_view report_style();            // report_style.css
std::string_view report_viewer();           // viewer.js
std::string_view report_chart_samples();    // chart_samples.js
std::string_view report_chart_lanes();      // chart_lanes.js
std::string_view report_chart_reduction();  // chart_reduction.js

}  // namespace tolvane::resources
