/*
 * Checks how version texts are parsed and compared, using tables of inputs and, for refusals, the
 * exact message. Parsed parts are compared as digit strings, which lets the tables hold numbers
 * beyond 64 bits. The comparison cases build on the parsing rules, since an optional v and leading
 * zeros must not affect the order. Refusals run inside a callable given to update_error_message,
 * whose result is compared with the whole expected text.
 */
#include "update/version.hpp"

#include <gtest/gtest.h>

#include "update_test_support.hpp"

namespace tolvane {
namespace {

using test::update_error_message;

TEST(ParseVersion, ReadsThreeNumbersAfterAnOptionalV) {
    const struct {
        const char* text;
        std::array<const char*, 3> expected;
    } cases[] = {
        {"1.4.0", {"1", "4", "0"}},
        {"v2.3.1", {"2", "3", "1"}},
        {"V10.0.7", {"10", "0", "7"}},
        {"  1.2.3\n", {"1", "2", "3"}},
        {"\u30001.2.3\u3000", {"1", "2", "3"}},  // ideographic spaces count as white space
        {"01.002.0003", {"1", "2", "3"}},
        {"000.00.0", {"0", "0", "0"}},
        {"18446744073709551615.0.0", {"18446744073709551615", "0", "0"}},
        {"18446744073709551616.0.99999999999999999999999", {"18446744073709551616", "0", "99999999999999999999999"}},
    };
    for (const auto& c : cases) {
        const Version version = parse_version(c.text);
        // Leading zeros go but one digit stays, so "000" gives "0" and "0003" gives "3".
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(version[i].digits, c.expected[i]) << c.text;
    }
}

TEST(ParseVersion, RefusesAnythingElseNamingTheTextAsGiven) {
    // White space is ignored at the ends only, so "v 1.4.0" and "1.4.0 1" fail. Full-width digits
    // are not accepted as digits.
    for (const char* text : {"1.4", "1.4.0.2", "1.4.0-beta", "1.4.0+build5", "vv1.4.0", "v 1.4.0", "1..4", "1.4.x",
                             "-1.4.0", "+1.4.0", "1.-4.0", "", "   ", "1.4.0 1", "１.２.３", "未知版本"}) {
        EXPECT_EQ(update_error_message([&] { parse_version(text); }), std::string("无效版本号：") + text) << text;
    }
    // The message keeps both outer spaces, although parsing skips them.
    EXPECT_EQ(update_error_message([] { parse_version(" 1.4 "); }), "无效版本号： 1.4 ");
}

TEST(IsNewerVersion, ComparesNumbersNotText) {
    const struct {
        const char* latest;
        const char* current;
        bool newer;
    } cases[] = {
        {"1.10.0", "1.9.9", true},
        {"2.0.0", "1.99.99", true},
        {"1.4.1", "1.4.0", true},
        {"v1.5.0", "1.4.9", true},
        {"1.4.0", "1.4.0", false},
        {"V1.4.0", "v1.4.0", false},
        {"1.3.9", "1.4.0", false},
        {"0.9.10", "1.0.0", false},
        // numbers of any size, leading zeros not counted
        {"18446744073709551616.0.0", "18446744073709551615.0.0", true},
        {"1.0.100000000000000000000", "1.0.99999999999999999999", true},
        {"1.0.99999999999999999999", "1.0.100000000000000000000", false},
        {"01.02.03", "1.2.3", false},
        {"1.2.10", "0001.0002.0009", true},
        {"9.0.0", "10.0.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_newer_version(c.latest, c.current), c.newer) << c.latest << " vs " << c.current;
}

TEST(ParseVersion, ShortensALongTextInItsMessage) {
    // Two parts instead of three cause the refusal; 500 sevens and ".1" make the 502 characters
    // reported.
    const std::string version = std::string(500, '7') + ".1";
    EXPECT_EQ(update_error_message([&] { parse_version(version); }),
              "无效版本号：" + std::string(120, '7') + "…（已截断：仅显示前 120 个字符，共 502 个）");
}

TEST(IsNewerVersion, ParsesTheLatestVersionFirst) {
    // Both arguments are invalid, so the text in the message shows which one was parsed first.
    EXPECT_EQ(update_error_message([] { is_newer_version("bad", "also bad"); }), "无效版本号：bad");
    EXPECT_EQ(update_error_message([] { is_newer_version("1.0.0", "未知版本"); }), "无效版本号：未知版本");
}

}  // namespace
}  // namespace tolvane
