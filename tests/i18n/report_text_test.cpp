/*
 * Checks the text catalogue of the report page, one entry for each of four languages with its keys
 * in a fixed order. The tests cover the structure first, then the characters that may occur in a
 * text, the typography and finally the choice of a language. The key list and the two
 * position-based arrays of codes and locales describe the expected layout, so adding or moving a
 * key means changing the list here as well.
 */
#include "i18n/report_text.hpp"

#include <gtest/gtest.h>

#include <array>

namespace tolvane {
namespace {

// The order matters as well as the names, since the catalogue is compared with this list position
// by position. The explicit size of 46 makes the compiler reject a longer list, but a shorter one
// would be padded with empty keys.
constexpr std::array<std::string_view, 46> kKeys{
    "locale",
    "hint",
    "panel",
    "start",
    "cancel",
    "show",
    "hide",
    "compress",
    "expand",
    "auto",
    "ready",
    "remarks_title",
    "remarks_hint",
    "remarks_collaboration_hint",
    "remarks_placeholder",
    "remarks_save",
    "remarks_edit",
    "remarks_delete",
    "remarks_save_edit",
    "remarks_cancel_edit",
    "remarks_export",
    "remarks_saved",
    "remarks_updated",
    "remarks_deleted",
    "remarks_empty",
    "remarks_export_pending",
    "remarks_export_failed",
    "remarks_delete_confirm",
    "remarks_time",
    "time",
    "value",
    "actual_time",
    "relative_time",
    "first",
    "second",
    "time_difference",
    "value_difference",
    "choose_second",
    "measurement_hint",
    "signal",
    "ready_without_webgl",
    "chart_unpack_failed",
    "short_frames_left_out",
    "layout_overlay",
    "layout_lanes",
    "unpacking",
};

bool is_ascii(std::string_view text) {
    // Reading the bytes as unsigned char is needed where plain char is signed: UTF-8 bytes from
    // 0x80 up would be negative there and the comparison would miss them.
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

TEST(ReportText, HoldsTheSame46KeysInTheSameOrderInEveryLanguage) {
    const auto& catalogue = report_translations();
    // Both size checks are ASSERTs because the loops then index arrays of exactly these lengths.
    ASSERT_EQ(catalogue.size(), 4u);
    const std::array<std::string_view, 4> codes{"zh-CN", "en", "ja", "ko"};
    const std::array<std::string_view, 4> locales{"zh-CN", "en-US", "ja-JP", "ko-KR"};
    for (std::size_t language = 0; language < catalogue.size(); ++language) {
        EXPECT_EQ(catalogue[language].code, codes[language]);
        ASSERT_EQ(catalogue[language].texts.size(), kKeys.size());
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            EXPECT_EQ(catalogue[language].texts[i].first, kKeys[i]) << codes[language];
            EXPECT_FALSE(catalogue[language].texts[i].second.empty()) << kKeys[i];
        }
        // The "locale" text is a full locale name with a region, such as "en-US" for the code
        // "en".
        EXPECT_EQ(catalogue[language].text("locale"), locales[language]);
    }
}

TEST(ReportText, TextsAreSafeToInsertIntoMarkupAndAttributes) {
    for (const auto& language : report_translations())
        for (const auto& [key, text] : language.texts) {
            // These characters could end a tag, an attribute or a line, or be read as a
            // placeholder.
            EXPECT_EQ(text.find_first_of("<>&\"\n\r{}"), std::string::npos) << language.code << " " << key;
            EXPECT_EQ(text.find("..."), std::string::npos) << language.code << " " << key;
            // front() and back() need a text that is not empty, a rule the key test above checks.
            EXPECT_EQ(text.front() == ' ' || text.back() == ' ', false) << language.code << " " << key;
        }
}

TEST(ReportText, KeepsTheTypographyOfThePage) {
    for (const auto& language : report_translations()) {
        EXPECT_TRUE(language.text("ready").starts_with("● ")) << language.code;
        EXPECT_TRUE(language.text("remarks_placeholder").ends_with("…")) << language.code;
        // A doubled ellipsis also ends with a single one, so the line above alone would accept it.
        EXPECT_FALSE(language.text("remarks_placeholder").ends_with("……")) << language.code;
        EXPECT_TRUE(language.text("relative_time").ends_with(" (s)")) << language.code;
        for (std::string_view key : {"hint", "panel"}) {
            const std::string& text = language.text(key);
            EXPECT_NE(text.find(" · "), std::string::npos) << language.code << " " << key;
            // The middle dot takes two bytes in UTF-8, so the character after it starts at dot +
            // 2. A dot at the very start is caught by dot > 0. At the very end, compare gets an
            // empty rest, which differs from a blank and fails the check without reading past the
            // text.
            for (std::size_t dot = text.find("·"); dot != std::string::npos; dot = text.find("·", dot + 1))
                EXPECT_TRUE(dot > 0 && text[dot - 1] == ' ' && text.compare(dot + 2, 1, " ") == 0) << text;
        }
    }
    const ReportLanguage& english = report_language("en");
    // Only ASCII lower-case letters are refused, so the dot and blanks pass.
    for (char c : english.text("panel")) EXPECT_FALSE(c >= 'a' && c <= 'z') << english.text("panel");
    EXPECT_EQ(english.text("panel"), "LIVE CROSSHAIR · UNIFIED VALUE READOUT");
    EXPECT_EQ(english.text("ready"), "● READY");
    EXPECT_EQ(english.text("first"), "Blue");
    EXPECT_EQ(english.text("second"), "Orange");

    // Chinese sentences end and pause with full-width marks, never ASCII ones.
    const ReportLanguage& chinese = report_language("zh-CN");
    for (const auto& [key, text] : chinese.texts) {
        // Texts without any Chinese, such as the locale "zh-CN", are exempt from the punctuation
        // rule.
        if (is_ascii(text)) continue;
        EXPECT_EQ(text.find_first_of(",;:?!"), std::string::npos) << key;
        // A full stop is refused only at the end, leaving it free to occur inside a text.
        EXPECT_FALSE(text.ends_with(".")) << key;
    }
    EXPECT_EQ(chinese.text("measurement_hint"), "已显示采样点：直接点击目标曲线的两个点，无需 Ctrl 键。");
    EXPECT_EQ(chinese.text("remarks_delete_confirm"), "确定删除这条备注吗？");
    EXPECT_EQ(chinese.text("hint"), "滚轮缩放 · 拖动查看 · 双击复位");
}

TEST(ReportText, ChoosesTheLanguageAfterNormalisation) {
    // Comparing addresses shows that the catalogue's own entry is returned by reference. Unknown,
    // wrongly cased and empty codes share the first one.
    EXPECT_EQ(&report_language("fr"), &report_translations()[0]);
    EXPECT_EQ(&report_language("EN"), &report_translations()[0]);
    EXPECT_EQ(&report_language(""), &report_translations()[0]);
    EXPECT_EQ(&report_language("ko"), &report_translations()[3]);
    EXPECT_EQ(report_language("ja").text("remarks_placeholder"), "新しい分析メモを入力…");
    EXPECT_EQ(report_language("ko").text("compress"), "Y축 축소");
    EXPECT_EQ(report_language("zh-CN").text("compress"), "Y 压缩");
    // An unknown key yields an empty text and does not throw.
    EXPECT_EQ(report_language("en").text("no_such_key"), "");
}

}  // namespace
}  // namespace tolvane
