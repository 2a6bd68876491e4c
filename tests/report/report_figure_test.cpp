/*
 * Checks the report's chart as the JSON that its script reads: traces, axes, hover texts, value
 * tables and units. Most figure tests call build(), which takes sample series through labels,
 * figure and script text and parses the result back, so the checks see the written form and not
 * the objects behind it. Series keys such as "M.Gear" tie samples, labels, value tables and units
 * together. Traces follow the order in which keys were added, and the first uses yaxis, the second
 * yaxis2 and so on. Several tests also build a plain figure and compare the two, to show that an
 * option changes nothing else.
 */
#include "report/report_figure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "report/absolute_times.hpp"
#include "report/html_escape.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

// The keys are M.S0, M.S1 and so on. The names are distinct, so the display labels shorten to S0,
// S1, which the axis titles are checked against.
SampleSeries numbered_series(std::size_t count) {
    SampleSeries samples;
    for (std::size_t i = 0; i < count; ++i) {
        // add_key returns the position of the new series, and the samples are then filled in
        // through that position.
        const auto position = samples.add_key("M.S" + std::to_string(i));
        samples.at(position) = {{0.0, static_cast<double>(i)}, {1.0, static_cast<double>(i) + 0.5}};
    }
    return samples;
}

// Escaping is done here, before the labels reach the figure builder. The expected "a&lt;b" shows
// that the builder does not escape them a second time, which would give "a&amp;lt;b".
SignalLabels escaped_labels(const SampleSeries& samples) {
    SignalLabels labels = display_signal_labels(samples);
    for (auto& entry : labels) entry.second = html_escape(entry.second);
    return labels;
}

// Holds parsed copies, so a figure stays usable after the Figure it came from is gone.
struct ParsedFigure {
    ordered_json data;
    ordered_json layout;
};

// The defaults give a relative time axis in English with no value tables or units, so a test
// passes just what it is about.
ParsedFigure build(const SampleSeries& samples, const std::optional<DateTime>& start = std::nullopt,
                   const std::string& language = "en", const ValueLabels& value_labels = {},
                   const SignalUnits& units = {}) {
    const Figure figure = build_report_figure(plotted_series(samples), escaped_labels(samples), start,
                                              report_language(language), {value_labels, units});
    std::string data;
    // The traces are written by their own function straight into a string, while the layout goes
    // through script_safe_json; parsing both covers the two ways out.
    append_figure_data(figure, data);
    return {ordered_json::parse(data), ordered_json::parse(script_safe_json(figure.layout()))};
}

TEST(ReportFigure, AxesMarginsAndColoursBySeriesCount) {
    struct Case {
        std::size_t series;
        int left;
        int right;
    };
    // Axes alternate between left and right, starting on the left, and each further axis on a side
    // adds 76 pixels. Six series put three on each side: 72 + 2 * 76 = 224 on the left and 52 + 3
    // * 76 = 280 on the right. With one series the right side has no axis and keeps its bare 52.
    for (const Case& c : std::vector<Case>{{1, 72, 52}, {2, 72, 128}, {3, 148, 128}, {4, 148, 204}, {6, 224, 280}}) {
        SCOPED_TRACE(c.series);
        const SampleSeries samples = numbered_series(c.series);
        const ParsedFigure figure = build(samples);
        // ordered_json also compares the order of keys, so l, r, t, b must be written in this
        // order.
        EXPECT_EQ(figure.layout["margin"], (ordered_json{{"l", c.left}, {"r", c.right}, {"t", 36}, {"b", 60}}));
        ASSERT_EQ(figure.data.size(), c.series);
        for (std::size_t i = 0; i < c.series; ++i) {
            // The five colours start again from the sixth series. Line, title, ticks and axis
            // share one colour, which is how a reader matches a curve to its scale.
            const std::string color(kColorCycle[i % 5]);
            // Plotly gives the first axis no number: "yaxis" in the layout and "y" in the trace,
            // then "yaxis2" and "y2".
            const std::string number = i == 0 ? std::string() : std::to_string(i + 1);
            const std::string axis_key = std::string("yaxis").append(number);
            const ordered_json& trace = figure.data[i];
            EXPECT_EQ(trace["yaxis"], std::string("y").append(number));
            EXPECT_EQ(trace["line"]["color"], color);
            const ordered_json& axis = figure.layout.at(axis_key);
            EXPECT_EQ(axis["title"]["text"], std::string("S").append(std::to_string(i)));
            EXPECT_EQ(axis["title"]["font"]["color"], color);
            EXPECT_EQ(axis["tickfont"]["color"], color);
            EXPECT_EQ(axis["linecolor"], color);
            EXPECT_EQ(axis["tickcolor"], color);
            EXPECT_EQ(axis["fixedrange"], false);
            EXPECT_EQ(axis["automargin"], true);
            EXPECT_EQ(axis["gridcolor"], "rgba(147, 180, 220, 0.14)");
            EXPECT_EQ(axis["zerolinecolor"], "rgba(147, 180, 220, 0.22)");
            // Only the first axis draws grid and zero lines, as the lines of several scales over
            // each other would not line up.
            EXPECT_EQ(axis["showgrid"], i == 0);
            EXPECT_EQ(axis["zeroline"], i == 0);
            if (i == 0) {
                // The first axis is the one the others are laid over, so it must not have the keys
                // that place an extra axis.
                for (const char* absent : {"overlaying", "side", "anchor", "autoshift"})
                    EXPECT_FALSE(axis.contains(absent));
            } else {
                EXPECT_EQ(axis["overlaying"], "y");
                // Index 1 goes to the right, index 2 to the left, and so on, which is the split
                // the margins above count on.
                EXPECT_EQ(axis["side"], i % 2 == 1 ? "right" : "left");
                // Plotly applies autoshift only to an axis whose anchor is "free", so these two
                // settings belong together.
                EXPECT_EQ(axis["anchor"], "free");
                EXPECT_EQ(axis["autoshift"], true);
            }
        }
        // There must be no axis left over without a trace.
        EXPECT_FALSE(figure.layout.contains("yaxis" + std::to_string(c.series + 1)));
    }
    // The sixth trace has the first colour again. The literal pins it independently of
    // kColorCycle, which the loop above relies on.
    EXPECT_EQ(build(numbered_series(6)).data[5]["line"]["color"], "#58D6FF");
}

TEST(ReportFigure, BuildYAxesSkipsSeriesWithoutSamples) {
    SampleSeries samples;
    // The key exists but has no samples, and it comes first, so numbering by key instead of by
    // plotted series would be noticed.
    samples.add_key("M.Empty");
    samples.at(samples.add_key("M.Full")).push_back({0.0, 1.0});
    const PlottedSeries plotted = plotted_series(samples);
    ASSERT_EQ(plotted.size(), 1u);
    const ordered_json axes = build_y_axes(plotted, escaped_labels(samples), kColorCycle);
    ASSERT_EQ(axes.size(), 1u);
    // The only plotted series takes the unnumbered axis and the first colour, as if the empty one
    // were not there.
    EXPECT_EQ(axes["yaxis"]["title"]["text"], "Full");
    EXPECT_EQ(axes["yaxis"]["linecolor"], "#58D6FF");
}

TEST(ReportFigure, TracesAreStepLinesWithTheLanguagesHoverText) {
    SampleSeries samples;
    // The second time is earlier than the first, and the name contains a character that needs
    // escaping.
    samples.at(samples.add_key("M.a<b")) = {{0.25, -1.5}, {0.125, 3.0}};
    const ParsedFigure figure = build(samples);
    ASSERT_EQ(figure.data.size(), 1u);
    const ordered_json& trace = figure.data[0];
    EXPECT_EQ(trace["type"], "scattergl");
    EXPECT_EQ(trace["mode"], "lines");
    EXPECT_EQ(trace["name"], "a&lt;b");
    // The "hv" shape holds a value level until the next sample and then steps, so no values are
    // drawn between samples that were never measured.
    EXPECT_EQ(trace["line"], (ordered_json{{"shape", "hv"}, {"width", 1.8}, {"color", "#58D6FF"}}));
    // The colon is the full-width one in both languages. The empty <extra> tag stops Plotly from
    // adding its box with the trace name.
    EXPECT_EQ(trace["hovertemplate"], "Time：%{x}<br>Value：%{y}<extra></extra>");
    EXPECT_EQ(trace["x"], (ordered_json{0.25, 0.125}));  // in sample order, never sorted
    EXPECT_EQ(trace["y"], (ordered_json{-1.5, 3.0}));
    EXPECT_EQ(figure.layout["yaxis"]["title"]["text"], "a&lt;b");

    const ReportLanguage& zh = report_language("zh-CN");
    EXPECT_EQ(build(samples, std::nullopt, "zh-CN").data[0]["hovertemplate"],
              zh.text("time") + "：%{x}<br>" + zh.text("value") + "：%{y}<extra></extra>");
}

TEST(ReportFigure, NumbersReadBackExactly) {
    // The list has the largest finite double, the smallest one above zero, a value far below one
    // and fractions that need nearly all their digits. Text with too few digits would come back as
    // a different double.
    const std::vector<double> values{
        0.1, 1.0 / 3.0, -2.5e-300, 1.7976931348623157e308, 123456789.123456789, 4.9406564584124654e-324, -0.0, 42.0};
    SampleSeries samples;
    auto& pairs = samples.at(samples.add_key("M.S"));
    // The negated value goes into y, so both columns and both signs are covered by one list.
    for (double v : values) pairs.push_back({v, -v});
    const ParsedFigure figure = build(samples);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(figure.data[0]["x"][i].get<double>(), values[i]);
        EXPECT_EQ(figure.data[0]["y"][i].get<double>(), -values[i]);
    }
}

TEST(ReportFigure, NonFiniteValuesBecomeGaps) {
    SampleSeries samples;
    samples.at(samples.add_key("M.S")) = {{0.0, std::numeric_limits<double>::quiet_NaN()},
                                          {1.0, std::numeric_limits<double>::infinity()}};
    // JSON can write neither NaN nor infinity. Both become null, which Plotly shows as a break in
    // the line.
    EXPECT_EQ(build(samples).data[0]["y"], (ordered_json{nullptr, nullptr}));
}

TEST(ReportFigure, RelativeTimeAxis) {
    const ParsedFigure figure = build(numbered_series(1));
    const ordered_json& x = figure.layout["xaxis"];
    EXPECT_EQ(x["title"]["text"], "Relative time (s)");
    EXPECT_EQ(x["showgrid"], true);
    EXPECT_EQ(x["gridcolor"], "rgba(147, 180, 220, 0.14)");
    EXPECT_EQ(x["zeroline"], false);
    EXPECT_EQ(x["showspikes"], true);
    EXPECT_EQ(x["spikemode"], "across");
    EXPECT_EQ(x["spikesnap"], "cursor");
    EXPECT_EQ(x["spikecolor"], "#F6FBFF");
    EXPECT_EQ(x["spikethickness"], 1);
    // A number of seconds needs no date format, and the buttons for the last 5 or 30 seconds
    // appear only with actual times.
    EXPECT_FALSE(x.contains("tickformat"));
    EXPECT_FALSE(x.contains("rangeselector"));
}

TEST(ReportFigure, AbsoluteTimeAxisAndDateValues) {
    SampleSeries samples;
    // The times cover a step into the next year, a fraction below one microsecond and more than a
    // whole day, and they are not in order.
    samples.at(samples.add_key("M.S")) = {{0.0, 1.0}, {1.5, 2.0}, {0.0000014, 3.0}, {86400.25, 4.0}};
    const DateTime start{2025, 12, 31, 23, 59, 58, 900000};
    const ParsedFigure figure = build(samples, start);
    // 58.9 s plus 1.5 s passes midnight and New Year and gives 00:00:00.4. The 1.4 microseconds of
    // the third sample round to one, hence .900001.
    EXPECT_EQ(figure.data[0]["x"], (ordered_json{"2025-12-31T23:59:58.900000", "2026-01-01T00:00:00.400000",
                                                 "2025-12-31T23:59:58.900001", "2026-01-01T23:59:59.150000"}));
    const ordered_json& x = figure.layout["xaxis"];
    EXPECT_EQ(x["title"]["text"], "Actual time");
    EXPECT_EQ(x["tickformat"], "%H:%M:%S.%L");
    // "backward" counts back from the end of the shown range. The "All" button has no count, since
    // its step covers the whole range.
    const ordered_json expected_selector{
        {"bgcolor", "#16243A"},
        {"activecolor", "#1F5A78"},
        {"font", {{"color", "#C8D9EC"}}},
        {"buttons", ordered_json::array({
                        {{"count", 5}, {"label", "5 s"}, {"step", "second"}, {"stepmode", "backward"}},
                        {{"count", 30}, {"label", "30 s"}, {"step", "second"}, {"stepmode", "backward"}},
                        {{"label", "All"}, {"step", "all"}},
                    })},
    };
    EXPECT_EQ(x["rangeselector"], expected_selector);

    SampleSeries whole;
    whole.at(whole.add_key("M.S")) = {{2.0, 0.0}};
    // A time on a whole second is written without a fraction, unlike the six digits in the texts
    // above. The start on 29 February also exercises a leap day.
    EXPECT_EQ(build(whole, DateTime{2024, 2, 29, 10, 0, 0, 0}).data[0]["x"][0], "2024-02-29T10:00:02");
}

TEST(ReportFigure, DatesBeyondFourDigitYearsFailInsteadOfBeingPlottedFalsely) {
    for (const DateTime& start : {DateTime{1, 1, 1, 0, 0, 0, 0}, DateTime{9999, 12, 31, 23, 59, 59, 999999}}) {
        // The two huge times do not fit into 64-bit microseconds at all. -9.2e12 s is -9.2e18
        // microseconds, which just fits, but lies some 290,000 years before the start, so testing
        // the conversion alone would not be enough.
        for (const double time : {1e300, -1e300, -9.2e12}) {
            SampleSeries samples;
            // The first sample is valid, so the check has to look beyond the start of the series.
            samples.at(samples.add_key("M.S")) = {{0.0, 0.0}, {time, 0.0}};
            char text[32];
            // to_chars writes no terminating zero, so the returned pointer marks the end of the
            // text. The message is expected to give the time in this same shortest form.
            const std::string shortest(text, std::to_chars(text, text + sizeof text, time).ptr);
            const std::string message =
                test::value_error_message([&] { check_absolute_times(plotted_series(samples), start); });
            EXPECT_TRUE(message.starts_with("帧时间 " + shortest + " 秒")) << message;
        }
    }
    SampleSeries last;  // the first and the last microsecond that a date-time holds
    last.at(last.add_key("M.S")) = {{0.0, 0.0}, {0.999999, 0.0}};
    // The year is padded to four digits, so that year 1 is written as 0001.
    EXPECT_EQ(build(last, DateTime{1, 1, 1, 0, 0, 0, 0}).data[0]["x"][0], "0001-01-01T00:00:00");
    EXPECT_EQ(build(last, DateTime{9999, 12, 31, 23, 59, 59, 0}).data[0]["x"][1], "9999-12-31T23:59:59.999999");
}

TEST(ReportFigure, LayoutOfTheDarkTheme) {
    const ParsedFigure figure = build(numbered_series(2));
    const ordered_json& layout = figure.layout;
    EXPECT_EQ(layout["height"], 720);
    // The height is fixed, but the width is left out of the layout so that it does not tie the
    // chart to one size.
    EXPECT_FALSE(layout.contains("width"));
    EXPECT_EQ(layout["paper_bgcolor"], "#0A111E");
    EXPECT_EQ(layout["plot_bgcolor"], "#0E1929");
    EXPECT_EQ(layout["hovermode"], "x unified");
    EXPECT_EQ(layout["dragmode"], "zoom");
    EXPECT_EQ(layout["font"],
              (ordered_json{{"family", "Segoe UI, Microsoft YaHei, sans-serif"}, {"color", "#D8E6F5"}}));
    // In Plotly's paper coordinates 1 is the top of the plot area, so 1.12 puts the horizontal
    // legend just above it.
    EXPECT_EQ(layout["legend"],
              (ordered_json{{"orientation", "h"}, {"y", 1.12}, {"x", 0}, {"font", {{"color", "#C8D9EC"}}}}));
}

TEST(Figure, UpdateLayoutMergesObjectsAndReplacesValues) {
    Figure figure;
    figure.update_layout({{"xaxis", {{"title", {{"text", "a"}}}, {"showgrid", true}}}, {"height", 1}});
    figure.update_layout({{"xaxis", {{"title", {{"text", "b"}}}}}, {"height", 2}, {"shapes", ordered_json::array()}});
    // "showgrid" survives because the second update goes down into xaxis and changes only the
    // title's text. The height is replaced, and the new key is added at the end; the order counts
    // in this comparison.
    EXPECT_EQ(figure.layout(), (ordered_json{{"xaxis", {{"title", {{"text", "b"}}}, {"showgrid", true}}},
                                             {"height", 2},
                                             {"shapes", ordered_json::array()}}));
}

TEST(Figure, ScriptSafeJsonEscapesEveryLessThanAndNonAsciiOnlyWhenAsked) {
    // The key and the value hold what the two modes treat differently: a closing script tag,
    // Chinese, Japanese and Korean text, a degree sign and an emoji.
    const ordered_json value{{"a", "</script><b>"}, {"中文", "日本語 한국어 °C 😀"}};
    struct Case {
        NonAscii non_ascii;
        const char* kept_text;  // present as it is, or null where it must be escaped
        const char* bad_byte;   // how an ill-formed byte comes out
    };
    for (const Case& c :
         {Case{NonAscii::kept, "中文", "\"bad\xEF\xBF\xBD\""}, Case{NonAscii::escaped, nullptr, "\"bad\\ufffd\""}}) {
        SCOPED_TRACE(static_cast<int>(c.non_ascii));
        const std::string text = script_safe_json(value, c.non_ascii);
        // With no "<" in the text, a string value cannot close the script element that it is
        // placed in.
        EXPECT_EQ(text.find('<'), std::string::npos);
        // The escapes are plain JSON escapes, so the parsed value is the same as the one that was
        // written.
        EXPECT_EQ(ordered_json::parse(text), value);
        // The byte 0xFF never occurs in UTF-8. It is replaced by U+FFFD instead of making the
        // writer throw, and that character follows the mode too: three raw bytes or an escape.
        EXPECT_EQ(script_safe_json(ordered_json("bad\xff"), c.non_ascii), c.bad_byte);
        if (c.kept_text) {
            EXPECT_NE(text.find(c.kept_text), std::string::npos);
        } else {
            // The cast matters where char is signed: bytes above 0x7F would be negative there and
            // would pass the comparison.
            EXPECT_TRUE(std::ranges::all_of(text, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }));
            EXPECT_NE(text.find("\\ud83d\\ude00"), std::string::npos);  // above U+FFFF: a surrogate pair
        }
    }
    // Leaving out the mode must give the same text as asking for `kept`.
    EXPECT_EQ(script_safe_json(value), script_safe_json(value, NonAscii::kept));
}

// The definitions made here share the id 1 and the start bit 0, which appear as "(0x1)" and "(bit
// 0)" when two signals of one name have to be told apart.
SignalDefinition status_signal(std::string message, std::string name, double factor, double offset, ValueTable table) {
    SignalDefinition signal{1,      false, std::move(message), std::move(name), 0, 8, ByteOrder::little, false,
                            factor, offset};
    signal.value_table = std::move(table);
    return signal;
}

TEST(ValueLabels, StandAtTheDecodedValueOfEachRawValue) {
    // The two Gear definitions share a name on purpose, and Broken has an infinite factor, so that
    // no raw value decodes to a finite number.
    const SignalDefinitions selected{
        status_signal("M", "Gear", 1, 0, {{0, "N"}, {7, "R"}}),
        status_signal("M", "Temp", 0.5, -40, {{80, "<cold> & \"dry\""}, {-2, "'low'"}}),
        status_signal("M", "Plain", 1, 0, {}),
        status_signal("M", "Gear", 1, 0, {{1, "own"}}),
        status_signal("M", "Broken", std::numeric_limits<double>::infinity(), 0, {{0, "inf"}, {1, "inf"}}),
    };
    const ValueLabels labels = value_labels_of(selected);
    // Two definitions of one key are two series (distinct_signal_names), each with its own table.
    EXPECT_EQ(labels.at("M (0x1).Gear (bit 0) #1"), (std::vector<ValueLabel>{{0.0, "N"}, {7.0, "R"}}));
    EXPECT_EQ(labels.at("M (0x1).Gear (bit 0) #2"), (std::vector<ValueLabel>{{1.0, "own"}}));
    // A label stands at raw * factor + offset: 80 * 0.5 - 40 = 0 and -2 * 0.5 - 40 = -41. The
    // texts are escaped here, quotes included, so later code can put them into the chart as they
    // are.
    EXPECT_EQ(labels.at("M.Temp"),
              (std::vector<ValueLabel>{{0.0, "&lt;cold&gt; &amp; &#34;dry&#34;"}, {-41.0, "&#x27;low&#x27;"}}));
    // A signal without a table gets no entry at all, which is different from an entry with an
    // empty list.
    EXPECT_FALSE(labels.contains("M.Plain"));
    // 0 times infinity is NaN and 1 times infinity is infinity. Neither can be a place on an axis,
    // so both labels are dropped, though the key remains.
    EXPECT_TRUE(labels.at("M.Broken").empty());
    EXPECT_EQ(tick_label({0.0, "N"}), "N (0)");
    // Negative zero is written without its sign, so it reads the same as the label before it.
    EXPECT_EQ(tick_label({-0.0, "N"}), "N (0)");
    EXPECT_EQ(tick_label({-41.5, "x"}), "x (-41.5)");
    EXPECT_EQ(tick_label({1e20, "x"}), "x (1e+20)");
}

TEST(ReportFigure, TickLabelsWriteScaledValuesAsTheDefinitionMeansThem) {
    // Raw values times a factor land a rounding step beside the decimal: the label writes the
    // decimal, while values that need all their digits keep them.
    const struct {
        // 3 * 0.05 is stored as 0.15000000000000002 and has to read 0.15. One third has no short
        // decimal beside it, so it keeps its sixteen digits.
        double value;
        const char* text;
    } cases[] = {
        {3 * 0.05, "Three (0.15)"},
        {0.1 + 0.2, "Three (0.3)"},
        {7 * 0.1 - 40, "Three (-39.3)"},
        {1.0 / 3.0, "Three (0.3333333333333333)"},
        {123456789.25, "Three (123456789.25)"},
        {1e-7, "Three (1e-07)"},
    };
    for (const auto& c : cases) EXPECT_EQ(tick_label({c.value, "Three"}), c.text) << c.value;
}

TEST(ReportFigure, StatusSignalsGetValueTicksAndReadouts) {
    SampleSeries samples;
    // The three series become yaxis, yaxis2 and yaxis3 in this order; the checks below depend on
    // it.
    for (const char* key : {"M.Gear", "M.Speed", "M.Code"}) samples.at(samples.add_key(key)) = {{0.0, 1.0}, {1.0, 7.0}};
    std::vector<ValueLabel> many;
    // The loop includes its upper bound, so the table has kMaxValueTicks + 1 entries, one more
    // than the axis may label.
    for (int i = 0; i <= static_cast<int>(kMaxValueTicks); ++i) many.push_back({double(i), "c" + std::to_string(i)});
    const ValueLabels value_labels{{"M.Gear", {{0.0, "N"}, {7.0, "R"}}}, {"M.Code", many}};
    const ParsedFigure figure = build(samples, std::nullopt, "en", value_labels);

    // The table travels in the trace's meta, where the page's script can look up the text for a
    // value.
    EXPECT_EQ(figure.data[0]["meta"], (ordered_json{{"value_table", {{0.0, "N"}, {7.0, "R"}}}}));
    // The readout takes customdata in place of y, as the template alone could show only the
    // number.
    EXPECT_EQ(figure.data[0]["hovertemplate"], "Time：%{x}<br>Value：%{customdata}<extra></extra>");
    EXPECT_EQ(figure.layout["yaxis"]["tickmode"], "array");
    // Ticks stand only at the values in the table. The samples also hold a 1.0, which has no label
    // and gets no tick.
    EXPECT_EQ(figure.layout["yaxis"]["tickvals"], (ordered_json{0.0, 7.0}));
    EXPECT_EQ(figure.layout["yaxis"]["ticktext"], (ordered_json{"N (0)", "R (7)"}));

    // Without a table the trace and axis are exactly as before.
    const ParsedFigure plain = build(samples);
    EXPECT_EQ(figure.data[1], plain.data[1]);
    EXPECT_EQ(figure.layout["yaxis2"], plain.layout["yaxis2"]);

    // A table too long for ticks keeps numeric ticks but still feeds the readouts.
    EXPECT_EQ(figure.data[2]["meta"]["value_table"].size(), kMaxValueTicks + 1);
    EXPECT_EQ(figure.layout["yaxis3"], plain.layout["yaxis3"]);
}

TEST(ReportFigure, UnitsGoIntoTheMetaAndTheNumberReadouts) {
    SampleSeries samples;
    for (const char* key : {"M.Gear", "M.Speed", "M.Plain"}) samples.at(samples.add_key(key)) = {{0.0, 1.0}};
    const ValueLabels value_labels{{"M.Gear", {{0.0, "N"}}}};
    // Plain has no entry here. The "-" is passed on as it stands and is not taken to mean that
    // there is no unit.
    const SignalUnits units{{"M.Gear", "-"}, {"M.Speed", "km/h"}};
    const ParsedFigure figure = build(samples, std::nullopt, "en", value_labels, units);
    // Both figures have the same value tables, so any difference between them comes from the
    // units.
    const ParsedFigure plain = build(samples, std::nullopt, "en", value_labels);

    EXPECT_EQ(figure.data[0]["meta"], (ordered_json{{"value_table", {{0.0, "N"}}}, {"unit", "-"}}));
    // A status signal's readout comes with its unit from the viewer's customdata.
    EXPECT_EQ(figure.data[0]["hovertemplate"], plain.data[0]["hovertemplate"]);
    EXPECT_EQ(figure.data[1]["meta"], (ordered_json{{"unit", "km/h"}}));
    // A signal without a table shows its number, so the unit can stand in the template, after a
    // space.
    EXPECT_EQ(figure.data[1]["hovertemplate"], "Time：%{x}<br>Value：%{y} km/h<extra></extra>");
    // A signal without a unit, and every axis, stay as they were.
    EXPECT_EQ(figure.data[2], plain.data[2]);
    // Units show up in the traces only; comparing the whole layout proves that no axis title or
    // tick takes them.
    EXPECT_EQ(figure.layout, plain.layout);
}

TEST(ReportFigure, AUnitNeverBecomesAPlaceholderOfTheReadout) {
    SampleSeries samples;
    for (const char* key : {"M.Load", "M.Odd"}) samples.at(samples.add_key(key)) = {{0.0, 1.0}};
    // Plotly reads %{...} in a hover template as a placeholder. A unit spelled like one would show
    // the time in its place.
    const SignalUnits units{{"M.Load", "%"}, {"M.Odd", "%{x}"}};
    const ParsedFigure figure = build(samples, std::nullopt, "en", {}, units);

    // The percent sign is written as an HTML entity, which Plotly shows as "%" but does not read
    // as the start of a placeholder. A lone sign is treated in the same way.
    EXPECT_EQ(figure.data[0]["hovertemplate"], "Time：%{x}<br>Value：%{y} &#37;<extra></extra>");
    EXPECT_EQ(figure.data[1]["hovertemplate"], "Time：%{x}<br>Value：%{y} &#37;{x}<extra></extra>");
    // The meta is data and not a template, so the unit stays as it was given.
    EXPECT_EQ(figure.data[1]["meta"]["unit"], "%{x}");
}

TEST(DefinitionTexts, UnitsByTheSeriesKeyEscapedForTheChart) {
    // These signals are built by hand because two of them need no value table; the helper is used
    // where a table is wanted.
    SignalDefinition speed{1, false, "M", "Speed", 0, 8, ByteOrder::little, false, 1, 0};
    speed.unit = "<km/h>";
    SignalDefinition plain{1, false, "M", "Plain", 8, 8, ByteOrder::little, false, 1, 0};
    SignalDefinition gear = status_signal("M", "Gear", 1, 0, {{0, "N"}});
    gear.unit = "\"g\"";
    const DefinitionTexts texts = definition_texts_of({speed, plain, gear});
    // Plain has no unit and therefore no entry. The angle brackets and quotes are escaped once,
    // here, and the keys are the same as those of the samples.
    EXPECT_EQ(texts.units, (SignalUnits{{"M.Speed", "&lt;km/h&gt;"}, {"M.Gear", "&#34;g&#34;"}}));
    // The labels must match those of the separate function, so the two ways to get them cannot
    // drift apart.
    EXPECT_EQ(texts.value_labels, value_labels_of({speed, plain, gear}));
    // Looking up a key without an entry gives empty text, so a caller needs no test of its own.
    EXPECT_EQ(unit_of(texts.units, "M.Plain"), "");
}

// Tables of up to 16 entries label the axis; from 17 on the axis keeps numeric ticks.
TEST(ReportFigure, ValueTicksUpToSixteenEntries) {
    // One below the limit, the limit itself and one above it. The numbers are literals, so
    // changing kMaxValueTicks would make this test fail.
    for (const int entries : {15, 16, 17}) {
        SCOPED_TRACE(entries);
        SampleSeries samples;
        samples.at(samples.add_key("M.Code")) = {{0.0, 1.0}};
        std::vector<ValueLabel> table;
        for (int i = 0; i < entries; ++i) table.push_back({double(i), "c" + std::to_string(i)});
        const ParsedFigure figure = build(samples, std::nullopt, "en", {{"M.Code", table}});
        const ParsedFigure plain = build(samples);
        if (entries <= 16) {
            EXPECT_EQ(figure.layout["yaxis"]["tickmode"], "array");
            EXPECT_EQ(figure.layout["yaxis"]["tickvals"].size(), static_cast<std::size_t>(entries));
            // The entries count from 0, so with 16 of them the last tick reads "c15 (15)".
            EXPECT_EQ(figure.layout["yaxis"]["ticktext"].back(),
                      "c" + std::to_string(entries - 1) + " (" + std::to_string(entries - 1) + ")");
        } else {
            // The whole axis is compared, so a single leftover key such as tickmode would be
            // noticed.
            EXPECT_EQ(figure.layout["yaxis"], plain.layout["yaxis"]);
        }
    }
}

}  // namespace
}  // namespace tolvane
