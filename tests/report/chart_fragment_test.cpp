/*
 * Renders one small chart and checks the HTML fragment that a report embeds. The fragment is taken
 * apart into its script elements, its chart element and the arguments of the draw call, which are
 * then compared with the figure's input. The remaining tests cover find_library_element(), which
 * cuts the script element holding the Plotly library out of a fragment by searching for a marker
 * text.
 */
#include "report/chart_fragment.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.hpp"
#include "page_reader.hpp"
#include "report/resources.hpp"

namespace tolvane {
namespace {

std::string small_fragment() {
    // Static because the trace is given only the address of the samples, which must stay valid
    // until the figure is rendered.
    static const SampleList pairs{{0.0, 1.0}, {0.5, 2.0}};
    Figure figure;
    figure.add_trace({{{"type", "scattergl"}, {"name", "<S>"}}, {&pairs, std::nullopt}});
    figure.update_layout({{"height", 720}});
    return render_fragment(figure,
                           {"can-scope-chart", {{"scrollZoom", true}, {"displaylogo", false}, {"responsive", true}}});
}

TEST(ChartFragment, CarriesTheLibraryTheChartElementAndTheDrawCall) {
    const std::string fragment = small_fragment();
    // The fragment goes inside an existing page, so it must not bring document-level tags of its
    // own.
    for (const char* outside : {"<html", "<head", "<body"}) EXPECT_EQ(fragment.find(outside), std::string::npos);

    const auto tags = test::scan_tags(fragment);
    const auto scripts = test::tags_named(tags, "script");
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0].text, std::string(resources::plotly_library()) + "\nwindow.Plotly = Plotly;");
    EXPECT_NE(scripts[1].text.find("Plotly.newPlot("), std::string::npos);

    const auto charts = test::tags_with(tags, "id");
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].attr("id"), "can-scope-chart");

    const test::DrawCall call = test::read_draw_call(fragment);
    EXPECT_EQ(call.element_id, "can-scope-chart");
    EXPECT_EQ(call.config, (ordered_json{{"scrollZoom", true}, {"displaylogo", false}, {"responsive", true}}));
    EXPECT_EQ(call.layout, (ordered_json{{"height", 720}}));
    // The sample pairs are split by coordinate: (0, 1) and (0.5, 2) become x [0, 0.5] and y [1,
    // 2].
    EXPECT_EQ(call.data, ordered_json::parse(R"([{"x":[0.0,0.5],"y":[1.0,2.0],"type":"scattergl","name":"<S>"}])"));
    // The trace name contains "<", which must reach the script in escaped form, because a raw
    // "</script>" in a name would end the element early. The parsed data above still has to give
    // "<S>" back.
    EXPECT_EQ(call.arguments.find('<'), std::string::npos);
}

TEST(ChartFragment, LibraryElementIsCutWhole) {
    const std::string fragment = small_fragment();
    const std::string_view library = find_library_element(fragment);
    EXPECT_TRUE(library.starts_with("<script"));
    EXPECT_TRUE(library.ends_with("window.Plotly = Plotly;</script>"));
    // The start and end alone would also fit a cut that took in too much. The exact length rules
    // that out.
    EXPECT_EQ(library.size(),
              resources::plotly_library().size() +
                  std::string_view("<script type=\"text/javascript\">\nwindow.Plotly = Plotly;</script>").size());
}

TEST(ChartFragment, LibraryElementRules) {
    // The cut starts at the last "<script" before the marker, so the first element is passed over,
    // and ends with the next closing tag.
    EXPECT_EQ(find_library_element("<div><script a>x</script><script b>lib window.Plotly = Plotly;</script><p>"),
              "<script b>lib window.Plotly = Plotly;</script>");
    // A "<script" that overlaps the marker does not count.
    EXPECT_EQ(find_library_element("<script>window.Plotly = Plotly</script>"),
              "<script>window.Plotly = Plotly</script>");
    // In turn: no marker, no opening tag, no closing tag, a closing tag only before the marker,
    // and empty input. All must give the same error.
    for (const char* broken : {"<script>no marker</script>", "window.Plotly = Plotly</script>",
                               "<script>window.Plotly = Plotly", "</script><script>window.Plotly = Plotly", ""}) {
        SCOPED_TRACE(broken);
        try {
            find_library_element(broken);
            ADD_FAILURE() << "no error";
        } catch (const ValueError& error) {
            EXPECT_STREQ(error.what(), "Unable to prepare the Plotly library for report export.");
        }
    }
}

}  // namespace
}  // namespace tolvane
