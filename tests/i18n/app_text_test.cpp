/*
 * Checks the tables of window text, kAppText and kUpdateText, and translate, which looks up a
 * template and fills in its values. all_rows joins both tables, so the two table-wide tests treat
 * them as one: the first holds the raw templates against kPlaceholders, the second fills each of
 * them from one shared list of values. The other tests pin exact sentences, the fallback language,
 * the errors thrown and the spacing and line layout of a few texts. A template with a new
 * placeholder needs an entry in kPlaceholders and, if the name is new, a value in the filling
 * test.
 */
#include "i18n/app_text.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

// Collects what stands between each opening brace and the next closing one, any format suffix
// included: "{count:,}" yields "count:,", as kPlaceholders lists it for conversion_result. A name
// used twice in a text counts once.
std::set<std::string> placeholders_of(std::string_view text) {
    std::set<std::string> names;
    // With no closing brace, find gives npos and the length becomes huge, so substr takes the rest
    // of the text. That tail is then no expected name and the comparison fails.
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1))
        names.emplace(text.substr(open + 1, text.find('}', open) - open - 1));
    return names;
}

// Every template that carries placeholders; all others carry none.
const std::map<std::string_view, std::set<std::string>> kPlaceholders{
    {"log_ready", {"name"}},
    {"definition_indexed", {"name", "count"}},
    {"generating", {"channel"}},
    {"report_ready", {"name"}},
    {"short_frames_question", {"error"}},
    {"frames_left_out", {"count"}},
    {"signal_count", {"visible", "total"}},
    {"selected_count", {"count"}},
    {"report_file", {"name"}},
    {"open_error_message", {"error"}},
    {"converting", {"source", "target"}},
    {"save_conversion", {"format"}},
    {"conversion_result", {"name", "count:,"}},
    {"output_is_folder_message", {"name"}},
    {"output_is_input_message", {"name"}},
    {"drop_refused_kind", {"name"}},
    {"left_out", {"channel", "names"}},
    {"left_out_more", {"count"}},
    {"left_out_all", {"names"}},
    {"signal_set_saved", {"name", "count"}},
    {"signal_set_loaded", {"name", "count"}},
    {"signal_set_partly_loaded", {"name", "count", "missing"}},
    {"log_parts_ready", {"name", "count"}},
    {"log_more_parts", {"count"}},
    {"log_parts_list", {"count"}},
    {"already_latest", {"version"}},
    {"update_available_message", {"current", "latest", "notes"}},
    {"downloading_update", {"version", "progress"}},
};

// Returns pointers into the tables, not copies, so a row can be handled the same way whichever
// table holds it.
std::vector<const TextRow*> all_rows() {
    std::vector<const TextRow*> rows;
    // The loop variable has to be a reference: the address of a copy would dangle after each turn.
    for (const auto& row : kAppText) rows.push_back(&row);
    for (const auto& row : kUpdateText) rows.push_back(&row);
    return rows;
}

TEST(AppText, EveryTemplateHasTheSamePlaceholdersInEveryLanguageAndNoOtherBraces) {
    std::set<std::string_view> keys;
    for (const TextRow* row : all_rows()) {
        // insert reports false for a key already seen, so a key may appear only once across the
        // two tables together.
        EXPECT_TRUE(keys.insert(row->key).second) << row->key;
        const auto found = kPlaceholders.find(row->key);
        // A key without an entry is expected to have no placeholders, so adding one to a template
        // without listing it above fails here.
        const std::set<std::string> expected = found == kPlaceholders.end() ? std::set<std::string>{} : found->second;
        // One index serves both arrays: templates are stored in the order of kLanguageOptions.
        for (std::size_t language = 0; language < kLanguageOptions.size(); ++language) {
            const std::string_view text = row->templates[language];
            EXPECT_FALSE(text.empty()) << row->key << " " << kLanguageOptions[language].code;
            EXPECT_EQ(placeholders_of(text), expected) << row->key << " " << kLanguageOptions[language].code;
            // Catches the stray closing brace that placeholders_of cannot see. "a} {name}" still
            // yields just "name", but has one opening brace and two closing ones.
            std::size_t opens = 0, closes = 0;
            for (char c : text) opens += c == '{', closes += c == '}';
            EXPECT_EQ(opens, closes) << row->key;
        }
    }
    // Pins the size of the update table, so adding or removing a row there means changing this
    // number too.
    EXPECT_EQ(kUpdateText.size(), 11u);
}

TEST(AppText, FillsEveryTemplateInEveryLanguageWhenGivenItsValues) {
    // Holds a value for each name in kPlaceholders; "count" also serves "count:,". Handing the
    // whole list to each template works because values a template does not use are ignored. No
    // value contains a brace, so one left in the result comes from an unfilled placeholder.
    const std::vector<NamedValue> values{{"name", "n"},   {"count", 1},      {"channel", 1},   {"visible", 1},
                                         {"total", 1},    {"error", "e"},    {"source", "s"},  {"target", "t"},
                                         {"format", "f"}, {"version", "v"},  {"current", "c"}, {"latest", "l"},
                                         {"notes", "n"},  {"progress", "p"}, {"names", "n"},   {"missing", 1}};
    for (const TextRow* row : all_rows())
        for (const auto& option : kLanguageOptions) {
            const std::string text = translate(option.code, row->key, values);
            EXPECT_EQ(text.find_first_of("{}"), std::string::npos) << row->key;
        }
}

TEST(Translate, GivesTheTemplateOfTheNormalisedLanguageWithItsValues) {
    struct Case {
        std::optional<std::string_view> language;
        std::string_view key;
        std::vector<NamedValue> values;
        std::string_view expected;
    };
    // The first rows show the fallback: "fr" and no language at all both give the Chinese text,
    // and "EN" in capitals expects Chinese too. Digits are grouped only where the template asks
    // for it: conversion_result turns 1234567 into 1,234,567 and leaves 999 alone, while
    // definition_indexed prints 1234 as it is.
    const Case cases[] = {
        {"fr", "ready", {}, "准备就绪 · 导入协议和 RUZede 后开始检索"},
        {std::nullopt, "ready", {}, "准备就绪 · 导入协议和 RUZede 后开始检索"},
        {"EN", "language", {}, "语言"},
        {"en", "ready", {{"name", "ignored"}}, "Ready · import a protocol and CAN log to begin"},
        {"en", "check_updates", {}, "Check updates"},
        {"ko", "check_updates", {}, "업데이트 확인"},
        {"en",
         "conversion_result",
         {{"name", "a.blf"}, {"count", 1234567}},
         "Created a.blf\nConverted 1,234,567 frames"},
        {"en", "conversion_result", {{"name", "a.blf"}, {"count", 999}}, "Created a.blf\nConverted 999 frames"},
        {"zh-CN", "conversion_result", {{"name", "b.asc"}, {"count", 1000}}, "已生成 b.asc\n共转换 1,000 帧"},
        {"ja",
         "conversion_result",
         {{"name", "c.blf"}, {"count", 12345}},
         "c.blf を生成しました\n12,345 フレームを変換しました"},
        {"ko", "conversion_result", {{"name", "d.asc"}, {"count", 5}}, "d.asc 생성 완료\n5개 프레임 변환"},
        {"zh-CN", "signal_count", {{"visible", 3}, {"total", 10}}, "3 / 10 条"},
        {"en", "signal_count", {{"visible", 3}, {"total", 10}}, "3 / 10"},
        {"en",
         "definition_indexed",
         {{"name", "car.dbc"}, {"count", 1234}},
         "Protocol indexed · car.dbc · 1234 signals"},
        {"ko",
         "definition_indexed",
         {{"name", "car.dbc"}, {"count", 12}},
         "프로토콜 인덱싱 완료 · car.dbc · 신호 12개"},
        {"ja", "report_file", {{"name", "drive"}}, "drive_CANレポート.html"},
        {"en", "report_file", {{"name", "drive"}}, "drive_CAN_report.html"},
        {"ko", "report_file", {{"name", "drive"}}, "drive_CAN_보고서.html"},
        {"zh-CN", "report_file", {{"name", "drive"}}, "drive_CAN报告.html"},
        {"en", "generating", {{"channel", 3}}, "Decoding CAN 3 and generating interactive report…"},
        {"zh-CN", "converting", {{"source", ".ASC"}, {"target", ".BLF"}}, "正在转换 .ASC → .BLF …"},
        {"ja", "converting", {{"source", ".BLF"}, {"target", ".ASC"}}, ".BLF → .ASC を変換中…"},
        {"en",
         "open_error_message",
         {{"error", "denied"}},
         "Unable to open the report with the default application:\ndenied"},
        {"zh-CN", "already_latest", {{"version", "2.3.1"}}, "当前已是最新版本（V2.3.1）。"},
        {"en", "downloading_update", {{"version", "2.4.0"}, {"progress", "42%"}}, "Downloading V2.4.0: 42%"},
        {"en", "save_conversion", {{"format", "Vector BLF"}}, "Save converted Vector BLF log"},
        {"en", "fullscreen", {}, "Full screen  F11"},
    };
    for (const auto& c : cases) EXPECT_EQ(translate(c.language, c.key, c.values), c.expected) << c.key;
}

TEST(Translate, FailsOnUnknownKeysAndMissingValues) {
    EXPECT_THROW(translate("en", "no_such_key"), std::out_of_range);
    // The fallback applies to the language only. "fr" is accepted, yet the empty key still throws.
    EXPECT_THROW(translate("fr", ""), std::out_of_range);
    EXPECT_THROW(translate("en", "log_ready"), std::out_of_range);
    // One of two values is given. The missing count throws instead of leaving its placeholder in
    // the text.
    EXPECT_THROW(translate("zh-CN", "definition_indexed", {{"name", "x"}}), std::out_of_range);
    // find_template reports an unknown key through an empty result, where translate throws for the
    // same key.
    EXPECT_FALSE(find_template("en", "no_such_key"));
    EXPECT_EQ(find_template("ja", "check_updates"), "更新を確認");
}

TEST(AppText, KeepsTheTypographyOfTheWindow) {
    for (const auto& option : kLanguageOptions) {
        const std::string full = translate(option.code, "fullscreen");
        const std::string exit = translate(option.code, "exit_fullscreen");
        // Together the two conditions mean exactly two spaces before the key name: a text with
        // three also ends with two, so the first alone would accept it.
        EXPECT_TRUE(full.ends_with("  F11") && !full.ends_with("   F11")) << full;
        EXPECT_TRUE(exit.ends_with("  Esc") && !exit.ends_with("   Esc")) << exit;

        // current, offered, blank, notes heading, notes, blank, question
        const std::string question =
            translate(option.code, "update_available_message", {{"current", "1"}, {"latest", "2"}, {"notes", "NOTES"}});
        std::vector<std::string> lines;
        // Splits at line breaks. For the last piece end is npos, and substr cuts the oversized
        // length at the end of the text; pushing before the break keeps that piece, even an empty
        // one.
        for (std::size_t start = 0;;) {
            const std::size_t end = question.find('\n', start);
            lines.push_back(question.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        ASSERT_EQ(lines.size(), 7u) << option.code;
        // The values passed in are just "1" and "2", so the V has to come from the template.
        EXPECT_NE(lines[0].find("V1"), std::string::npos);
        EXPECT_NE(lines[1].find("V2"), std::string::npos);
        EXPECT_EQ(lines[2], "");
        EXPECT_FALSE(lines[3].empty());
        EXPECT_EQ(lines[4], "NOTES");
        EXPECT_EQ(lines[5], "");
        EXPECT_FALSE(lines[6].empty());
    }
}

}  // namespace
}  // namespace tolvane
