/*
 * Checks how named placeholders in a text are replaced by numbers, strings, paths and exceptions,
 * and which mistakes raise which exception.
 */
#include "i18n/text_template.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "common/errors.hpp"

namespace tolvane {
namespace {

// Lets a test write its values as a braced list. The span only points into that list, which lives
// until the call has returned, and the result is a string of its own.
std::string fill(std::string_view text, std::initializer_list<NamedValue> values) {
    return fill_template(text, std::span<const NamedValue>(values.begin(), values.size()));
}

TEST(FillTemplate, GroupsThousandsOnlyWhereAsked) {
    // The smallest int64 needs care: its magnitude does not fit in int64, so it can't simply be
    // negated before grouping.
    const std::pair<TextValue, std::string_view> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {65536, "65,536"},
        {999999, "999,999"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
        {std::size_t{4096}, "4,096"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(fill("{count:,}", {{"count", value}}), expected);
        EXPECT_EQ(fill("{count}", {{"count", value}}).find(','), std::string::npos);
    }
    EXPECT_EQ(fill("{count}", {{"count", 1234567}}), "1234567");
}

TEST(FillTemplate, InsertsTextsPathsAndFailuresAsTheyAre) {
    // Values are found by name, so their order in the list is free.
    EXPECT_EQ(fill("a {x} b {y} c", {{"y", "Y"}, {"x", std::string("日志.blf")}}), "a 日志.blf b Y c");
    EXPECT_EQ(fill("{p}", {{"p", std::filesystem::path(u8"目录/报告.html")}}), "目录/报告.html");
    EXPECT_EQ(fill("{error}", {{"error", ValueError("文件损坏")}}), "文件损坏");
    // An exception without a message is shown by its type name.
    EXPECT_EQ(fill("{error}", {{"error", RuntimeError("")}}), "RuntimeError");
    EXPECT_EQ(fill("{a}{a}", {{"a", 1}}), "11");
    EXPECT_EQ(fill("", {}), "");
    EXPECT_EQ(fill("no placeholder", {{"unused", 5}}), "no placeholder");
    EXPECT_EQ(fill("line\n{v}", {{"v", std::string_view("two")}}), "line\ntwo");
}

TEST(FillTemplate, RejectsMissingValuesAndMalformedPlaceholders) {
    EXPECT_THROW(fill("{name}", {}), std::out_of_range);
    EXPECT_THROW(fill("{name} {count}", {{"name", "n"}}), std::out_of_range);
    EXPECT_THROW(fill("{count:,}", {{"other", 1}}), std::out_of_range);
    // a, b and count all have values here, so the failure can only come from the placeholder's
    // form.
    for (std::string_view bad : {"{", "}", "a {b", "a } b", "{a{b}}", "{count:d}", "{count:}"})
        EXPECT_THROW(fill(bad, {{"a", 1}, {"b", 1}, {"count", 1}}), std::invalid_argument) << bad;
    // Grouping applies to numbers; a text is refused even if it consists of digits.
    EXPECT_THROW(fill("{count:,}", {{"count", "12"}}), std::invalid_argument);
}

TEST(FillTemplate, AcceptsValuesHeldInAVector) {
    const std::vector<NamedValue> values{{"name", "a.asc"}, {"count", 12000}};
    EXPECT_EQ(fill_template("{name}: {count:,}", values), "a.asc: 12,000");
}

}  // namespace
}  // namespace tolvane
