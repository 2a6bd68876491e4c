// Reports whose traces are all small keep the exact bytes that the writer produced before
// large traces were packed: digests of the writer's output, taken from that writer, and taken
// again once the drawing script wrote its non-ASCII characters as \u escapes (the same JSON).
//
// The page's scripts (the chart scripts in the head, the viewer, the text catalogue) and the
// chart library change on their own, so the digest leaves their texts out; everything the
// writer builds itself (markup, style, figure data and layout, draw call) is digested.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/dates.hpp"
#include "common/file_io.hpp"
#include "i18n/language.hpp"
#include "report/html_escape.hpp"
#include "report/product_version.hpp"
#include "report/resources.hpp"
#include "report/write_html.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

// FNV-1a, 64 bits: a regression digest, not a security one.
std::uint64_t digest(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Cuts the text between `open` and the next `close` (both kept).
void cut_between(std::string& text, std::string_view open, std::string_view close) {
    const auto start = text.find(open);
    ASSERT_NE(start, std::string::npos) << open;
    const auto end = text.find(close, start + open.size());
    ASSERT_NE(end, std::string::npos) << close;
    text.erase(start + open.size(), end - start - open.size());
}

std::string masked_page(const std::string& path) {
    std::string page = read_file(path);
    replace_all(page, resources::plotly_library(), "{library}");
    replace_all(page, html_escape(product_mark_text()), "{product mark}");
    cut_between(page, "<script data-chart-reduction>\n", "</script>");
    cut_between(page, "const translations = ", ";\nlet language");
    cut_between(page, "const hasAbsoluteTime = ", "\n</script>\n</body>");
    return page;
}

SampleList ramp(std::size_t count, double step, double first_value) {
    SampleList samples;
    for (std::size_t i = 0; i < count; ++i)
        samples.push_back(
            {0.0123 + static_cast<double>(i) * step, first_value + static_cast<double>(i * 7919 % 1000) * 0.01});
    return samples;
}

struct SmallReport {
    const char* name;
    std::uint64_t digest;
};

TEST(SmallReportDigest, AllTracesAtOrBelowTenThousandSamplesKeepTheirBytes) {
    const test::TempDir dir;
    const DateTime start{2025, 3, 1, 14, 5, 9, 123456};

    SampleSeries relative;
    relative.at(relative.add_key("Engine.VDC_Speed")) = {{0.0, 10.0}, {1.5, 12.5}, {2.000001, -0.1}};
    relative.add_key("Body.Silent");
    relative.at(relative.add_key("Body.a<b")) = {{0.25, 1.0}};

    SampleSeries absolute;
    absolute.at(absolute.add_key("Gear.GearPosition")) = {{0.0, 0.0}, {0.5, 3.0}, {86399.9999995, 7.0}};
    absolute.at(absolute.add_key("Gear.Speed")) = ramp(300, 0.01, 50.0);

    SampleSeries at_threshold;
    at_threshold.at(at_threshold.add_key("Fast.Wave")) = ramp(10'000, 0.001, 0.0);
    at_threshold.at(at_threshold.add_key("Fast.Gap")) = {
        {1.0, std::numeric_limits<double>::quiet_NaN()}, {2.0, std::numeric_limits<double>::infinity()}, {3.0, 4.0}};

    const ValueLabels gear_texts{{"Gear.GearPosition", {{0.0, "N"}, {3.0, "3"}, {7.0, "R &amp; &lt;b&gt;"}}}};
    // Units add to the figure; a report without them keeps the bytes above.
    const SignalUnits gear_units{{"Gear.GearPosition", "&lt;gear&gt;"}, {"Gear.Speed", "km/h"}};

    struct Case {
        SmallReport expected;
        const SampleSeries* samples;
        std::string title;
        std::optional<DateTime> start;
        Language language;
        DefinitionTexts texts;
    };
    const Case cases[] = {
        {{"relative, en", 0xeb03b8c2681f1161ULL},
         &relative,
         "CAN signals: run <1> & \"x\".asc",
         std::nullopt,
         Language::en,
         {}},
        {{"absolute, value texts", 0xd8e3d64a7ef4dcbbULL},
         &absolute,
         "CAN signals: gear.asc",
         start,
         Language::zh_cn,
         {gear_texts, {}}},
        {{"absolute, value texts and units", 0x6251d093b4f136b0ULL},
         &absolute,
         "CAN signals: gear.asc",
         start,
         Language::en,
         {gear_texts, gear_units}},
        {{"10,000 samples, gaps", 0x6aee41843275c669ULL},
         &at_threshold,
         "CAN signals: fast.asc · CAN 2",
         start,
         Language::ja,
         {}},
        // Relative times in the default language (the page an unknown code once gave).
        {{"relative, zh-CN", 0x51a924a7bd0eb91bULL},
         &at_threshold,
         "CAN signals: fast.blf",
         std::nullopt,
         Language::zh_cn,
         {}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("report.html");
        write_html(path, *c.samples, c.title, c.start, c.language, c.texts);
        const std::string page = masked_page(path);
        EXPECT_EQ(digest(page), c.expected.digest) << c.expected.name << ": 0x" << std::hex << digest(page);
    }
}

}  // namespace
}  // namespace tolvane
