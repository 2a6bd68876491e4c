/*
 * Renders failures for a user in a chosen language and compares the resulting text word for word.
 * A failure carries its own Chinese message and may also carry a meaning, which is a catalogue key
 * with named values. Chinese shows the message itself, while the other languages build the text
 * from the meaning, or put the raw message inside the sentence whose key the caller passes. The
 * two shared constants stand for these two kinds of failure and are reused across the tests.
 * Failures with a system cause differ, since they are reworded in Chinese too and keep the
 * caller's sentence elsewhere.
 */
#include "i18n/failure_messages.hpp"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "common/system_cause.hpp"
#include "i18n/language.hpp"

namespace tolvane {
namespace {

// The key has no value list because its catalogue text has no places to fill.
const ValueError kKeyed("更新清单不是有效 JSON", {"manifest_not_json"});
const IoError kUnkeyed("[Errno 13] Permission denied: 'a.blf'");

// make_exception_ptr stores a copy of the argument's static type, and the auto parameter keeps
// that type. A ValueError therefore stays a ValueError, and errors of unrelated types can share
// one table column.
std::exception_ptr thrown(const auto& error) { return std::make_exception_ptr(error); }

TEST(RenderFailure, InChineseEveryFailureReadsAsItsOwnMessage) {
    const std::runtime_error library("boom");
    const ValueError unknown_key("未知", {"no_such_failure_key"});
    // "fr" and an absent language must behave like zh-CN, because unsupported choices fall back to
    // Chinese.
    for (const auto language : {std::optional<std::string_view>("zh-CN"), std::optional<std::string_view>("fr"),
                                std::optional<std::string_view>()}) {
        EXPECT_EQ(render_failure(language, kKeyed, "analysis_failure"), "更新清单不是有效 JSON");
        EXPECT_EQ(render_failure(language, kUnkeyed, "analysis_failure"), "[Errno 13] Permission denied: 'a.blf'");
        EXPECT_EQ(render_failure(language, library, "analysis_failure"), "boom");
        EXPECT_EQ(render_failure(language, unknown_key, "analysis_failure"), "未知");
        // With no message to show, the name of the failure's kind is used, so the user does not
        // get an empty text.
        EXPECT_EQ(render_failure(language, ValueError(""), "analysis_failure"), "ValueError");
    }
}

TEST(RenderFailure, ElsewhereAKeyedFailureReadsInTheCataloguesWordsAndAnyOtherInsideTheSentence) {
    // The errors are held as exception pointers, so one row can also carry a thrown int or a null
    // pointer. Both of those end in the catalogue's words for an unknown error.
    const struct {
        const char* name;
        std::exception_ptr error;
        std::string en;
        std::string ko;
    } cases[] = {
        {"Keyed", thrown(kKeyed), "The update manifest is not valid JSON",
         "업데이트 매니페스트가 올바른 JSON이 아닙니다"},
        {"Unkeyed", thrown(kUnkeyed), "Could not convert the log: [Errno 13] Permission denied: 'a.blf'",
         "로그를 변환할 수 없습니다: [Errno 13] Permission denied: 'a.blf'"},
        {"LibraryError", thrown(std::bad_alloc()), "Could not convert the log: std::bad_alloc",
         "로그를 변환할 수 없습니다: std::bad_alloc"},
        {"EmptyMessage", thrown(IoError("")), "Could not convert the log: OSError",
         "로그를 변환할 수 없습니다: OSError"},
        // A key the catalogue lacks, or a value missing, still lets the user read what happened.
        {"UnknownKey", thrown(ValueError("未知的失败", {"no_such_failure_key"})),
         "Could not convert the log: 未知的失败", "로그를 변환할 수 없습니다: 未知的失败"},
        {"MissingValue", thrown(ValueError("找不到源日志文件：x.asc", {"conversion_source_missing"})),
         "Could not convert the log: 找不到源日志文件：x.asc", "로그를 변환할 수 없습니다: 找不到源日志文件：x.asc"},
        {"NotAStdException", std::make_exception_ptr(42), "Could not convert the log: An unknown error occurred",
         "로그를 변환할 수 없습니다: 알 수 없는 오류가 발생했습니다"},
        {"NothingCaught", std::exception_ptr(), "Could not convert the log: An unknown error occurred",
         "로그를 변환할 수 없습니다: 알 수 없는 오류가 발생했습니다"},
    };
    // The row name is printed on failure, as the loop would otherwise not tell which case broke.
    for (const auto& c : cases) {
        EXPECT_EQ(render_failure("en", c.error, "conversion_failure"), c.en) << c.name;
        EXPECT_EQ(render_failure("ko", c.error, "conversion_failure"), c.ko) << c.name;
    }
}

TEST(RenderFailure, InnerFailuresAndPhrasesReadInTheSameLanguage) {
    // A failure can itself be a value of another failure. Here it fills "reason", so it has to be
    // rendered in the language of the outer text and not copied in as its Chinese message.
    const ValueError inner("无法将“x”读作数值", {"dbc_not_a_number", {{"text", "x"}}});
    const ValueError keyed_cause("a.dbc:3 的信号定义无效：无法将“x”读作数值",
                                 {"dbc_invalid_signal", {{"path", "a.dbc"}, {"line", 3}, {"reason", inner}}});
    // A runtime_error has no key, so its what() text "boom" is inserted unchanged in place of a
    // translated reason.
    const ValueError plain_cause(
        "a.dbc:3 的信号定义无效：boom",
        {"dbc_invalid_signal", {{"path", "a.dbc"}, {"line", 3}, {"reason", std::runtime_error("boom")}}});
    // The "definition_read_failure" sentence does not appear in the result, because a keyed
    // failure replaces it with its own catalogue text.
    EXPECT_EQ(render_failure("en", keyed_cause, "definition_read_failure"),
              "a.dbc:3: invalid signal definition: \"x\" cannot be read as a number");
    EXPECT_EQ(render_failure("ja", keyed_cause, "definition_read_failure"),
              "a.dbc:3 の信号定義が無効です: 「x」を数値として読み取れません");
    EXPECT_EQ(render_failure("en", plain_cause, "definition_read_failure"), "a.dbc:3: invalid signal definition: boom");
    // Filling the Chinese catalogue entry must give exactly the message written at the throw site.
    // This ties the two copies of the wording together: changing one without the other fails here.
    EXPECT_EQ(render_keyed_text("zh-CN", *keyed_cause.meaning()), keyed_cause.what());
}

// Values are text, never templates: a path with braces is shown as it is.
TEST(RenderFailure, ValuesAreShownAsTheyAre) {
    // The braces look like placeholders, and {error} could be taken for a value name. A second
    // substitution pass over the filled text would alter the path.
    const FileNotFoundError error("找不到源日志文件：{name}/{error}.asc",
                                  {"conversion_source_missing", {{"path", "{name}/{error}.asc"}}});
    EXPECT_EQ(render_failure("en", error, "conversion_failure"), "Source log file not found: {name}/{error}.asc");
}

TEST(RenderFailure, ACopiedFailureKeepsItsMeaning) {
    ValueError copy = kKeyed;  // a failure is copied when it is thrown, caught by value or carried in an event
    // This one is an ASSERT because the next line dereferences the pointer.
    ASSERT_NE(copy.meaning(), nullptr);
    EXPECT_EQ(copy.meaning()->key, "manifest_not_json");
    // A null result covers both a library exception and one of the program's own failures created
    // without a key.
    EXPECT_EQ(failure_meaning(std::runtime_error("x")), nullptr);
    EXPECT_EQ(failure_meaning(kUnkeyed), nullptr);
}

TEST(RenderFailureWithin, TheSentenceStandsInEveryLanguage) {
    // Unlike render_failure, this keeps the surrounding sentence in Chinese as well, with the
    // failure on a line of its own.
    EXPECT_EQ(render_failure_within("zh-CN", "data_directory_failed", kUnkeyed),
              "无法创建应用数据目录：\n[Errno 13] Permission denied: 'a.blf'");
    EXPECT_EQ(render_failure_within("en", "data_directory_failed", kUnkeyed),
              "Unable to create the application data folder:\n[Errno 13] Permission denied: 'a.blf'");
    // With a keyed failure, both the sentence and the failure inside it are translated.
    EXPECT_EQ(
        render_failure_within("ja", "data_directory_failed", kKeyed),
        "アプリケーションのデータフォルダーを作成できませんでした:\n更新マニフェストが有効な JSON ではありません");
}

// Every cause the system can give reads in every language, zh-CN included, in words of its own,
// and a keyed failure caused by one says it in the same language throughout.
TEST(RenderFailure, EverySystemCauseReadsInEveryLanguageWithTheSystemsTextAfterIt) {
    for (const auto& option : kLanguageOptions) {
        // The set is created anew for each language, so causes are compared only with others in
        // the same language.
        std::set<std::string> said;
        for (const SystemCause cause : kSystemCauses) {
            // The empty value list shows that the cause's own phrase must render without any
            // values.
            EXPECT_NO_THROW(render_keyed_text(option.code, {system_cause_key(cause), {}})) << system_cause_key(cause);
            const IoError error("[Errno 99] Gone wrong: 'a.blf'",
                                system_failure_meaning(cause, "a.blf", "[Errno 99] Gone wrong"));
            const std::string text = render_failure(option.code, error, "conversion_failure");
            // An empty IoError renders as the sentence followed by "OSError". Cutting those seven
            // bytes off leaves the sentence's opening, such as "Could not convert the log: ",
            // which the real text must share. In zh-CN no sentence is added, so the opening is
            // empty.
            const std::string frame = render_failure(option.code, IoError(""), "conversion_failure");
            EXPECT_TRUE(text.starts_with(frame.substr(0, frame.size() - std::string_view("OSError").size())))
                << option.code << ": " << text;
            EXPECT_NE(text.find("a.blf"), std::string::npos) << text;
            EXPECT_NE(text.find("[Errno 99] Gone wrong"), std::string::npos) << text;
            // Path and system text are identical for each cause, so two texts can differ only
            // through the words for the cause itself.
            EXPECT_TRUE(said.insert(text).second) << "two causes read alike: " << text;
        }
    }
    const IoError denied(
        "[Errno 13] Permission denied: 'a.blf'",
        system_failure_meaning(SystemCause::permission_denied, "a.blf", "[Errno 13] Permission denied"));
    // The message holds the raw system text, yet the Chinese result below differs from it: the
    // reason is rendered again from its own meaning.
    const ValueError keyed("a.dbc:3 的信号定义无效：[Errno 13] Permission denied: 'a.blf'",
                           {"dbc_invalid_signal", {{"path", "a.dbc"}, {"line", 3}, {"reason", denied}}});
    EXPECT_EQ(render_failure("zh-CN", keyed, "definition_read_failure"),
              "a.dbc:3 的信号定义无效：没有访问权限：a.blf（系统：[Errno 13] Permission denied）");
    // render_failure_words takes no sentence key and returns only the failure's own words.
    EXPECT_EQ(render_failure_words("ja", denied),
              "アクセスが拒否されました: a.blf（システム: [Errno 13] Permission denied）");
    EXPECT_EQ(render_failure_words("zh-CN", denied), "没有访问权限：a.blf（系统：[Errno 13] Permission denied）");
}

}  // namespace
}  // namespace tolvane
