#pragma once
// A failure as the window shows it, in the window's language.
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.hpp"

namespace tolvane {

// A keyed text of the failure catalogue in the normalised language, its phrases said in
// the same language. An unknown key or a missing value throws std::out_of_range.
std::string render_keyed_text(std::optional<std::string_view> language, const KeyedText& text);

// The text of a failure in the normalised language:
// - in zh-CN the failure's own message, unchanged: the text the command line prints;
// - in the other languages a keyed failure in the catalogue's words, and a failure known
//   only by its text (a library error) as it comes, inside the catalogue sentence
//   `frame_key` whose {error} it fills ("Could not read the log: {error}");
// - in every language, zh-CN included, a failure the operating system reported in the
//   catalogue's words for its cause, inside the sentence `frame_key`, with the system's own
//   text in parentheses; a keyed failure that has one as its cause is said in the
//   catalogue's words throughout.
// A keyed failure that the catalogue cannot say is shown like an unkeyed one: whatever
// happens, the user reads what went wrong.
std::string render_failure(std::optional<std::string_view> language, const std::exception& error,
                           std::string_view frame_key);
// The same for a caught failure of any type; one that is no std::exception reads as "Exception".
std::string render_failure(std::optional<std::string_view> language, const std::exception_ptr& error,
                           std::string_view frame_key);

// The failure's own words in the normalised language, with no sentence around them: keyed,
// in the catalogue's; otherwise, and in zh-CN, its message as it comes (a system's cause
// excepted, as above). For a sentence of
// the window's that already names what failed ("无法使用默认应用打开报告：\n{error}").
std::string render_failure_words(std::optional<std::string_view> language, const std::exception& error);

// The catalogue sentence `sentence_key` in the normalised language, its {error} filled with
// the failure: keyed, in the catalogue's words; otherwise as it comes. For texts that
// always name what failed, in every language ("无法创建应用数据目录：\n{error}").
std::string render_failure_within(std::optional<std::string_view> language, std::string_view sentence_key,
                                  const std::exception& error);

}  // namespace tolvane
