/*
 * Checks the HTML report by writing it to a temporary folder, reading it back and taking it apart.
 * Most tests start from three_signals, and many go through write_and_read, which gives both the
 * raw text and the scanned tags; the chart's data, layout and config come from parsing the draw
 * call in the page. Expected texts are largely taken from the report catalogue, so rewording a
 * translation does not break them. The later tests cover failures and stops, where a report
 * already at the path must survive unchanged.
 */
#include "report/write_html.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/text_lines.hpp"
#include "i18n/report_text.hpp"
#include "page_reader.hpp"
#include "report/html_escape.hpp"
#include "report/product_version.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

using nlohmann::ordered_json;
using test::Tag;

// Four keys but three plotted signals: Body.Silent has no samples, so a test can see that it gets
// neither a chip nor a trace. The keys also cover a stripped prefix, a character that needs
// escaping and a fixed label.
SampleSeries three_signals() {
    SampleSeries samples;
    samples.at(samples.add_key("Engine.VDC_Speed")) = {{0.0, 10.0}, {1.5, 12.5}};
    samples.add_key("Body.Silent");
    samples.at(samples.add_key("Body.a<b")) = {{0.25, 1.0}};
    samples.at(samples.add_key("Body.VIU_DrvrSeatBeltIndcrReq")) = {{0.5, 0.0}, {0.75, 1.0}};
    return samples;
}

struct Page {
    std::string text;
    std::vector<Tag> tags;
};

// The file name is the same for each call, so a second call with the same folder replaces the
// first page. Read what is needed from the returned Page, not from the file later.
Page write_and_read(const test::TempDir& dir, const SampleSeries& samples, const std::string& title,
                    const std::optional<DateTime>& start, Language language) {
    const std::string path = dir.file("report.html");
    write_html(path, samples, title, start, language);
    Page page{read_file(path), {}};
    page.tags = test::scan_tags(page.text);
    return page;
}

// Rebuilds the expected catalogue from the translations compiled into the program. It must stay an
// ordered_json, because a plain json object sorts its keys and would hide a change of order.
ordered_json report_catalogue() {
    ordered_json catalogue = ordered_json::object();
    for (const ReportLanguage& language : report_translations()) {
        ordered_json texts = ordered_json::object();
        for (const auto& [key, text] : language.texts) texts[key] = text;
        catalogue[language.code] = texts;
    }
    return catalogue;
}

// Searches backwards for a bare script tag, so script tags with attributes are not matched. The
// viewer script must stay the last bare one in the page; without any, substr throws
// std::out_of_range.
std::string last_script(const std::string& page) {
    const auto start = page.rfind("<script>");
    return test::between(std::string_view(page).substr(start), "<script>", "</script>");
}

TEST(WriteHtml, PageStructureAndHooks) {
    const test::TempDir dir;
    const std::string title = "CAN signals: run <1> & \"x\".asc";
    const Page page = write_and_read(dir, three_signals(), title, std::nullopt, Language::en);
    const ReportLanguage& en = report_language("en");

    EXPECT_TRUE(page.text.starts_with("<!doctype html>\n<html lang=\"en\">"));
    EXPECT_EQ(page.tags.at(0).name, "html");
    EXPECT_TRUE(page.tags.at(0).attributes == (std::map<std::string, std::string>{{"lang", "en"}}));
    EXPECT_EQ(page.tags.at(1).name, "head");
    EXPECT_EQ(page.tags.at(2).name, "meta");
    EXPECT_EQ(page.tags.at(2).attr("charset"), "utf-8");
    // The title goes through html_escape here, while the h1 below is compared with a literal, so a
    // mistake in html_escape itself cannot pass in both places.
    EXPECT_EQ(test::tags_named(page.tags, "title").at(0).text, html_escape(title));
    EXPECT_EQ(test::tags_named(page.tags, "h1").at(0).text, "CAN signals: run &lt;1&gt; &amp; &quot;x&quot;.asc");

    EXPECT_EQ(test::tag_with_class(page.tags, "product-mark")->text, html_escape(product_mark_text()));
    EXPECT_EQ(test::tag_with_class(page.tags, "eyebrow")->text, "CAN SIGNAL SCOPE / SHARED TIMELINE");
    EXPECT_EQ(test::tags_named(page.tags, "main").at(0).attr("class"), "scope");
    EXPECT_EQ(test::tags_named(page.tags, "header").at(0).attr("class"), "topline");

    // Every data-i18n element shows its key's text of the page language.
    std::vector<std::string> keys;
    for (const Tag& tag : test::tags_with(page.tags, "data-i18n")) {
        keys.push_back(tag.attr("data-i18n"));
        EXPECT_EQ(tag.text, en.text(tag.attr("data-i18n")));
    }
    // The list is exact and in page order. Adding, moving or removing a data-i18n element means
    // changing it here too.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"hint", "panel", "compress", "expand", "auto", "layout_overlay", "layout_lanes",
                                        "ready", "remarks_title", "remarks_save", "remarks_export"}));
    // These three texts have hooks of their own instead of data-i18n, so the loop above does not
    // reach them.
    EXPECT_EQ(test::tags_with(page.tags, "data-start-point-measurement").at(0).text, en.text("start"));
    EXPECT_EQ(test::tags_with(page.tags, "data-toggle-sample-points").at(0).text, en.text("show"));
    EXPECT_EQ(test::tags_with(page.tags, "data-remarks-hint").at(0).text, en.text("remarks_hint"));

    std::vector<std::string> languages, captions;
    for (const Tag& tag : test::tags_with(page.tags, "data-language")) {
        EXPECT_EQ(tag.attr("class"), "language-button");
        languages.push_back(tag.attr("data-language"));
        captions.push_back(tag.text);
    }
    EXPECT_EQ(languages, (std::vector<std::string>{"zh-CN", "en", "ja", "ko"}));
    EXPECT_EQ(captions, (std::vector<std::string>{"中文", "EN", "日本語", "한국어"}));

    std::vector<std::string> scales;
    for (const Tag& tag : test::tags_with(page.tags, "data-axis-scale")) scales.push_back(tag.attr("data-axis-scale"));
    EXPECT_EQ(scales, (std::vector<std::string>{"0.65", "1.55"}));
    for (const char* hook : {"data-start-point-measurement", "data-toggle-sample-points", "data-axis-scale",
                             "data-axis-auto", "data-save-remark", "data-export-remarks"})
        for (const Tag& tag : test::tags_with(page.tags, hook)) EXPECT_EQ(tag.attr("class"), "axis-button") << hook;

    // The count must be exactly one: a second element with the same hook fails just as a lost one
    // does.
    for (const char* hook : {"data-measurement-result", "data-remarks-list", "data-remarks-composer",
                             "data-remark-input", "data-remarks-status", "data-plotly-library", "data-axis-auto",
                             "data-save-remark", "data-export-remarks", "data-remarks-hint", "data-i18n-placeholder"})
        EXPECT_EQ(test::tags_with(page.tags, hook).size(), 1u) << hook;
    // The result, the list and the status are written empty.
    EXPECT_EQ(test::tags_with(page.tags, "data-measurement-result").at(0).text, "");
    EXPECT_EQ(test::tags_with(page.tags, "data-remarks-list").at(0).text, "");
    EXPECT_EQ(test::tags_with(page.tags, "data-remarks-status").at(0).text, "");

    const Tag input = test::tags_with(page.tags, "data-remark-input").at(0);
    EXPECT_EQ(input.name, "textarea");
    EXPECT_EQ(input.attr("class"), "remarks-textarea");
    EXPECT_EQ(input.attr("data-i18n-placeholder"), "remarks_placeholder");
    // The placeholder is an attribute and not element text, so it has its own hook and needs its
    // own check against the catalogue.
    EXPECT_EQ(input.attr("placeholder"), en.text("remarks_placeholder"));

    // The one id in the page is the chart's. The draw call names the same id as its target, so the
    // two must change together.
    EXPECT_EQ(test::tags_with(page.tags, "id").size(), 1u);
    EXPECT_EQ(test::tags_with(page.tags, "id").at(0).attr("id"), "can-scope-chart");
    EXPECT_TRUE(test::tag_with_class(page.tags, "chart").has_value());
    EXPECT_TRUE(page.text.ends_with("</body>\n</html>\n"));

    const std::string style = test::tags_named(page.tags, "style").at(0).text;
    EXPECT_NE(style.find(":root { color-scheme: dark; }"), std::string::npos);
    EXPECT_NE(style.find(".remarks-status { color: #52E3AA; font-size: 12px; }"), std::string::npos);
}

TEST(WriteHtml, OneChipPerPlottedSignal) {
    const test::TempDir dir;
    const Page page = write_and_read(dir, three_signals(), "CAN signals: x", std::nullopt, Language::en);
    // Each chip: the colour dot (an empty span), then the label.
    std::vector<std::string> chips;
    const std::string row = test::between(page.text, "<section class=\"signal-row\">", "</section>");
    const auto tags = test::scan_tags(row);
    std::size_t at = 0;
    // The dot is the tag right after its chip, hence the look-ahead by one. Writing the bound as i
    // + 1 also keeps an empty tag list from wrapping the unsigned size.
    for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
        if (tags[i].attr("class") != "signal-chip") continue;
        EXPECT_EQ(tags[i + 1].name, "span");
        EXPECT_EQ(tags[i + 1].text, "");
        // Moves through the raw text in step with the tags: at ends one past the start of the
        // current chip, so the next search finds the following one. The first closing span after
        // it ends the dot and the second ends the chip, which leaves the label between them.
        at = row.find("<span class=\"signal-chip\">", at) + 1;
        chips.push_back(tags[i + 1].attr("style") + "|" + test::between(row.substr(at), "</span>", "</span>"));
    }
    // Chips follow the order in which the keys were added, with Body.Silent skipped and not given
    // a colour.
    EXPECT_EQ(chips, (std::vector<std::string>{"background:#58D6FF|Speed", "background:#FFB86B|a&lt;b",
                                               "background:#B59CFF|Driver belt"}));

    const test::DrawCall call = test::read_draw_call(page.text);
    ASSERT_EQ(call.data.size(), 3u);
    // Names inside the chart data are HTML-escaped too, because Plotly reads some tags in its
    // texts as markup.
    EXPECT_EQ(call.data[1]["name"], "a&lt;b");
    EXPECT_EQ(call.layout["yaxis2"]["title"]["text"], "a&lt;b");
    EXPECT_EQ(call.element_id, "can-scope-chart");
    EXPECT_EQ(call.config, (ordered_json{{"scrollZoom", true}, {"displaylogo", false}, {"responsive", true}}));
}

// A name of 100,000 characters would stretch the page: legend, axis title and chip show its
// first 80 characters, and the chip keeps the whole name as its tooltip. 80 are shown whole.
TEST(WriteHtml, LongSignalNamesAreCutForDisplay) {
    // Forty pairs of a one-byte and a three-byte character: 80 characters but 160 bytes. A limit
    // that counted bytes would cut this name, and could cut inside a character.
    std::string eighty;
    for (int i = 0; i < 40; ++i) eighty += "a中";
    std::string huge = "<" + eighty.substr(0, eighty.size() - 3);  // still 80 characters, one of them "<"
    for (int i = 0; i < 50000; ++i) huge += "b中";
    SampleSeries samples;
    samples.at(samples.add_key("M." + eighty)) = {{0.0, 1.0}};
    samples.at(samples.add_key("M." + huge)) = {{0.0, 2.0}};
    const test::TempDir dir;
    const Page page = write_and_read(dir, samples, "CAN signals: x", std::nullopt, Language::en);
    // The cut comes before the escaping. The leading < counts as one character although it is
    // written as four, so 79 more characters follow it before the ellipsis.
    const std::string shown_huge = "&lt;" + eighty.substr(0, eighty.size() - 3) + "…";

    const test::DrawCall call = test::read_draw_call(page.text);
    ASSERT_EQ(call.data.size(), 2u);
    EXPECT_EQ(call.data[0]["name"], eighty);
    EXPECT_EQ(call.data[1]["name"], shown_huge);
    EXPECT_EQ(call.layout["yaxis"]["title"]["text"], eighty);
    EXPECT_EQ(call.layout["yaxis2"]["title"]["text"], shown_huge);

    const std::string row = test::between(page.text, "<section class=\"signal-row\">", "</section>");
    // The name that fits has no title attribute; only a shortened one needs the tooltip.
    EXPECT_NE(row.find("<span class=\"signal-chip\"><span style=\"background:#58D6FF\"></span>" + eighty + "</span>"),
              std::string::npos);
    // The tooltip holds the whole name in escaped form. substr(1) drops the raw < that the literal
    // already supplies as an entity.
    EXPECT_NE(row.find("<span class=\"signal-chip\" title=\"&lt;" + huge.substr(1) +
                       "\"><span style=\"background:#FFB86B\"></span>" + shown_huge + "</span>"),
              std::string::npos);
}

TEST(WriteHtml, LibraryRunsInTheChartAndLiesInertInTheTemplate) {
    const test::TempDir dir;
    const Page page = write_and_read(dir, three_signals(), "CAN signals: x", std::nullopt, Language::en);
    const std::string chart = test::between(page.text, "<div class=\"chart\">", "<template data-plotly-library>");
    // A browser does not run scripts inside a template element, so this copy stays text until
    // something takes it out. The chart must begin with an identical copy that does run.
    const std::string inert = test::between(page.text, "<template data-plotly-library>", "</template>");
    EXPECT_TRUE(inert.starts_with("<script"));
    EXPECT_TRUE(inert.ends_with("window.Plotly = Plotly;</script>"));
    EXPECT_TRUE(chart.starts_with("<div>\n" + inert));  // the library runs before anything else of the chart
    // A size check that catches a page built with an empty or stub library, which the start and
    // end checks alone could let through.
    EXPECT_GT(inert.size(), 1'000'000u);
}

TEST(WriteHtml, ScriptEmbedsCatalogueLanguageAndAbsoluteTimeFlag) {
    const test::TempDir dir;
    struct Case {
        Language requested;
        std::string language;
        bool absolute;
    };
    // Chinese appears with both relative and absolute times, so the time flag is seen to change
    // while the language stays the same.
    for (const Case& c : std::vector<Case>{{Language::ja, "ja", true},
                                           {Language::zh_cn, "zh-CN", false},
                                           {Language::en, "en", true},
                                           {Language::ko, "ko", false},
                                           {Language::zh_cn, "zh-CN", true}}) {
        SCOPED_TRACE(c.language + (c.absolute ? ", absolute" : ", relative"));
        // The explicit optional is needed: a DateTime and std::nullopt have no common type for the
        // conditional operator.
        const std::optional<DateTime> start =
            c.absolute ? std::optional<DateTime>(DateTime{2025, 3, 1, 14, 5, 9, 0}) : std::nullopt;
        const Page page = write_and_read(dir, three_signals(), "CAN signals: </script>", start, c.requested);
        EXPECT_EQ(page.tags.at(0).attr("lang"), c.language);
        EXPECT_EQ(test::tags_with(page.tags, "data-i18n").at(0).text, report_language(c.language).text("hint"));

        const std::string script = last_script(page.text);
        ASSERT_TRUE(script.starts_with("\nconst translations = "));
        // The end marker includes the start of the next statement, so a semicolon inside a
        // translated text cannot end the JSON early. Parsing throws if anything but one JSON value
        // lies between the markers.
        const ordered_json catalogue =
            ordered_json::parse(test::between(script, "const translations = ", ";\nlet language = "));
        EXPECT_EQ(catalogue, report_catalogue());  // ordered: languages and keys in catalogue order
        EXPECT_EQ(catalogue.size(), 4u);
        EXPECT_EQ(ordered_json::parse(test::between(script, "let language = ", ";\n")), c.language);
        EXPECT_EQ(ordered_json::parse(test::between(script, "const hasAbsoluteTime = ", ";\n")), c.absolute);
        EXPECT_NE(script.find(report_language("ko").text("remarks_title")),
                  std::string::npos);  // characters, not escapes

        const test::DrawCall call = test::read_draw_call(page.text);
        EXPECT_EQ(call.layout["xaxis"]["title"]["text"],
                  report_language(c.language).text(c.absolute ? "actual_time" : "relative_time"));
        // The second speed sample lies at 1.5 s. Added to a start of 14:05:09 it gives
        // 14:05:10.500000, always with six decimals; without a start the axis keeps the plain
        // number of seconds.
        if (c.absolute)
            EXPECT_EQ(call.data[0]["x"][1], "2025-03-01T14:05:10.500000");
        else
            EXPECT_EQ(call.data[0]["x"][1], 1.5);
    }
}

// An HTML parser ends a script at the first closing script tag, even inside a JavaScript string. A
// signal named like that tag must therefore not reach the embedded JSON with its < intact.
TEST(WriteHtml, NoLessThanInsideEmbeddedJson) {
    const test::TempDir dir;
    SampleSeries samples;
    samples.at(samples.add_key("M.</script><img>")) = {{0.0, 1.0}};
    const Page page = write_and_read(dir, samples, "CAN signals: x", std::nullopt, Language::en);
    const test::DrawCall call = test::read_draw_call(page.text);
    EXPECT_EQ(call.arguments.find('<'), std::string::npos);
    // The chart's own markup, such as the line break in the hover text, still needs its <. It is
    // written as a JSON escape, which parsing turns back into the same character; > needs no
    // escape.
    EXPECT_NE(call.arguments.find("\\u003cbr>"), std::string::npos);
    EXPECT_EQ(call.data[0]["name"], "&lt;/script&gt;&lt;img&gt;");
    const std::string script = last_script(page.text);
    EXPECT_EQ(test::between(script, "const translations = ", "\nconst hasAbsoluteTime").find('<'), std::string::npos);
    // The chart reduction, the running library, the draw call, the inert copy and the viewer:
    // nothing was closed early.
    EXPECT_EQ(test::tags_named(page.tags, "script").size(), 5u);
}

// The drawing script holds every sample, so it is written in ASCII alone (the browser then
// keeps it at one byte a character); the texts the page shows itself keep their characters.
TEST(WriteHtml, DrawingScriptIsAsciiAndShownTextsKeepTheirCharacters) {
    const test::TempDir dir;
    SampleSeries samples;
    samples.at(samples.add_key("发动机.转速")) = {{0.0, 1.0}, {0.5, 2.0}};
    samples.at(samples.add_key("M.温度😀")) = {{0.0, 20.0}};
    SampleList many;  // large enough to be packed
    // The values cycle through 0, 1 and 2, and each of them has a value text in the definitions
    // below.
    for (int i = 0; i < 20'000; ++i) many.push_back({i * 0.001, static_cast<double>(i % 3)});
    samples.at(samples.add_key("Gear.ギア")) = many;
    // Value texts and units are looked up by the full key, message name included, and not by the
    // label the page shows.
    const DefinitionTexts texts{{{"Gear.ギア", {{0.0, "중립"}, {1.0, "一速"}, {2.0, "R"}}}},
                                {{"M.温度😀", "°C"}, {"发动机.转速", "1/min"}}};
    const std::string path = dir.file("report.html");
    write_html(path, samples, "CAN signals: 记录.asc", std::nullopt, Language::zh_cn, texts);
    const std::string page = read_file(path);

    const test::DrawCall call = test::read_draw_call(page);
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass the comparison.
    EXPECT_TRUE(std::ranges::all_of(call.arguments, [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    ASSERT_EQ(call.data.size(), 3u);
    EXPECT_EQ(call.data[0]["name"], "转速");
    EXPECT_EQ(call.data[1]["name"], "温度😀");
    // The unit follows the value after a space, and the template's words are in the page language.
    EXPECT_EQ(call.data[1]["hovertemplate"], "时间：%{x}<br>数值：%{y} °C<extra></extra>");
    EXPECT_NE(call.layout.dump().find("중립"), std::string::npos);

    // The title, the chips and the catalogue stand as they are.
    EXPECT_NE(page.find("<title>CAN signals: 记录.asc</title>"), std::string::npos);
    const std::string row = test::between(page, "<section class=\"signal-row\">", "</section>");
    for (const char* label : {"转速", "温度😀", "ギア"}) EXPECT_NE(row.find(label), std::string::npos) << label;
    // The page is in Chinese, yet it carries the Korean texts as well, as plain characters, since
    // the catalogue holds all languages.
    EXPECT_NE(test::between(last_script(page), "const translations = ", "\nconst hasAbsoluteTime").find("시간 차이"),
              std::string::npos);
}

TEST(WriteHtml, NoSamplesIsAValueErrorAndWritesNothing) {
    const test::TempDir dir;
    const std::string existing = dir.write("old.html", "old");
    SampleSeries samples;
    samples.add_key("M.A");
    samples.add_key("M.B");
    // Two kinds of empty input must fail alike: no keys at all, and keys that have no samples.
    for (const SampleSeries& empty : {SampleSeries{}, samples}) {
        for (const std::string& path : {dir.file("new.html"), existing}) {
            try {
                write_html(path, empty, "CAN signals: x", std::nullopt, Language::en);
                ADD_FAILURE() << "no error";
            } catch (const ValueError& error) {
                test::expect_catalogue_says_message(error);
                EXPECT_STREQ(error.what(), "指定时间范围内没有匹配报文或信号样本");
            }
        }
    }
    // The failure must neither create the new file nor truncate the one already there.
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.html")));
    EXPECT_EQ(read_file(existing), "old");
}

TEST(WriteHtml, TimesBeyondTheDateRangeFailNamingTheFrameTime) {
    const test::TempDir dir;
    const std::string existing = dir.write("old.html", "old");
    struct Case {
        DateTime start;
        double time;
        const char* message;  // empty: the date is representable
    };
    // The limits are tested to the microsecond. A start ending in .999998 plus 0.000001 s is the
    // last representable moment and fits, while .999999 plus 0.5 s leaves year 9999; year 1 is
    // tested the same way from below. The messages print the start's fraction only when it is not
    // zero.
    for (const Case& c : {
             Case{{9999, 12, 31, 23, 59, 59, 999999},
                  0.5,
                  "帧时间 0.5 秒加上记录开始时间 9999-12-31 23:59:59.999999 超出可表示的日期范围（1 至 9999 年）"},
             Case{
                 {2023, 8, 23, 10, 23, 45, 0},
                 99999999999999.5,
                 "帧时间 99999999999999.5 秒加上记录开始时间 2023-08-23 10:23:45 超出可表示的日期范围（1 至 9999 年）"},
             Case{{1, 1, 1, 0, 0, 0, 0},
                  -0.000001,
                  "帧时间 -1e-06 秒加上记录开始时间 0001-01-01 00:00:00 超出可表示的日期范围（1 至 9999 年）"},
             Case{{9999, 12, 31, 23, 59, 59, 999998}, 0.000001, ""},
             Case{{1, 1, 1, 0, 0, 0, 1}, -0.000001, ""},
         }) {
        SampleSeries samples;
        // The first sample lies at the start itself and fits, so the message has to name the time
        // of the sample that fails and not simply the first one.
        samples.at(samples.add_key("M.A")) = {{0.0, 1.0}, {c.time, 2.0}};
        if (*c.message == '\0') {
            EXPECT_NO_THROW(write_html(dir.file("fits.html"), samples, "CAN signals: x", c.start, Language::en))
                << c.time;
            continue;
        }
        try {
            write_html(existing, samples, "CAN signals: x", c.start, Language::en);
            ADD_FAILURE() << "no error for " << c.time;
        } catch (const ValueError& error) {
            test::expect_catalogue_says_message(error);
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(read_file(existing), "old");
    }
}

TEST(WriteHtml, TitleAndLabelsThatAreNoUtf8AreRepairedAlike) {
    const test::TempDir dir;
    SampleSeries samples;
    // 0xC3 opens a two-byte character that never comes, and the 0xFF in the title cannot occur in
    // UTF-8 at all. Each becomes one replacement character, and the rest of the text stays.
    samples.at(samples.add_key("M.bad\xc3")) = {{0.0, 1.0}};
    const Page page = write_and_read(dir, samples, "CAN signals: \xff.asc", std::nullopt, Language::en);
    EXPECT_TRUE(is_valid_utf8(page.text));
    EXPECT_NE(page.text.find("<title>CAN signals: \uFFFD.asc</title>"), std::string::npos);
    EXPECT_NE(page.text.find("bad\uFFFD"), std::string::npos);
}

TEST(WriteHtml, ReplacesAnExistingFileWhole) {
    const test::TempDir dir;
    // If the old file were overwritten in place and not cut to the new length, a long enough old
    // one would leave a tail of x after the page. The last check relies on the page itself,
    // library included, having no run of four x.
    const std::string path = dir.write("report.html", std::string(20'000'000, 'x'));
    write_html(path, three_signals(), "CAN signals: x", std::nullopt, Language::en);
    const std::string text = read_file(path);
    EXPECT_TRUE(text.starts_with("<!doctype html>\n"));
    EXPECT_TRUE(text.ends_with("</html>\n"));
    EXPECT_EQ(text.find("xxxx"), std::string::npos);
}

// A stop asked for while the report is written (the window's Cancel, or its close) leaves
// the report that was there and no other file, whether it comes early or just before the
// report would replace it.
TEST(WriteHtml, AStopWhileWritingLeavesTheReportThatWasThere) {
    // Derives from nothing, so a handler for std::exception inside the writer could not catch it
    // or turn it into another error.
    struct Stopped {};
    const test::TempDir dir;
    int calls = 0;
    // A first run only counts how often the writer asks. The loop then stops at the first, the
    // middle and the last of those calls, for example 1, 4 and 9 out of 9, so the count must be
    // the same for equal input.
    write_html(dir.file("counted.html"), three_signals(), "CAN signals: x", std::nullopt, Language::en, {},
               SampleForm::packed_when_large, [&] { ++calls; });
    ASSERT_GT(calls, 2) << "asked while writing, not only at the end";
    for (const int stop_at : {1, calls / 2, calls}) {
        SCOPED_TRACE(stop_at);
        // A fresh folder for each round, so that the count of its entries below sees only what
        // this round left.
        const test::TempDir folder;
        const std::string path = folder.write("report.html", "the report before");
        int call = 0;
        EXPECT_THROW(write_html(path, three_signals(), "CAN signals: x", std::nullopt, Language::en, {},
                                SampleForm::packed_when_large,
                                [&] {
                                    // Counting before comparing makes the first call number 1, in
                                    // line with stop_at.
                                    if (++call == stop_at) throw Stopped{};
                                }),
                     Stopped);
        EXPECT_EQ(read_file(path), "the report before");
        // The one entry allowed is the old report. Anything the writer had begun must be gone by
        // the time the exception reaches the caller.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file";
    }
}

TEST(WriteHtml, EveryLineEndsWithLfOnEverySystem) {
    const test::TempDir dir;
    const std::string path = dir.file("report.html");
    write_html(path, three_signals(), "CAN signals: x", std::nullopt, Language::en);
    const std::string text = read_file(path);
    EXPECT_TRUE(text.starts_with("<!doctype html>\n<html lang=\"en\">\n"));
    // Guards the check below: a page written without line breaks would also contain no carriage
    // return.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 60);
    // A stream opened in text mode on Windows turns each line feed into CR LF. The embedded
    // library and scripts must be free of carriage returns as well.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(WriteHtml, MissingFolderIsTheFileSystemsError) {
    const test::TempDir dir;
    EXPECT_THROW(write_html(dir.file("missing/report.html"), three_signals(), "CAN signals: x", std::nullopt),
                 FileNotFoundError);
    // Here the target is itself a folder, so the path exists but cannot be written as a file.
    // EXPECT_THROW also accepts types derived from IoError.
    EXPECT_THROW(write_html(dir.path(), three_signals(), "CAN signals: x", std::nullopt), IoError);
}

TEST(WriteHtml, DefaultLanguageIsChinese) {
    const test::TempDir dir;
    const std::string path = dir.file("report.html");
    // Leaves out the language argument on purpose; naming one here would no longer test the
    // default.
    write_html(path, three_signals(), "CAN signals: x", std::nullopt);
    EXPECT_EQ(test::scan_tags(read_file(path)).at(0).attr("lang"), "zh-CN");
}

// The & in the input becomes &amp; once, and the entities made for the other characters are not
// escaped again. The space and the non-ASCII character pass through unchanged.
TEST(HtmlEscape, FiveCharacters) { EXPECT_EQ(html_escape("a&b<c>d\"e'f 中"), "a&amp;b&lt;c&gt;d&quot;e&#x27;f 中"); }

}  // namespace
}  // namespace tolvane
