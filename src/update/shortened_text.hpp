#pragma once
// Texts from the manifest are written by someone else and may be of any length: what
// reaches a dialog or the application log is shortened first, with a mark at the cut
// that says how much was shown of how much.
#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane {

// `text` when it has at most `max_characters` characters (code points of UTF-8) and at
// most `max_lines` lines; otherwise its beginning up to the first limit it reaches,
// followed by "…（已截断：仅显示前 {shown} 个字符，共 {total} 个）".
std::string shortened(std::string_view text, std::size_t max_characters, std::size_t max_lines);

// For a text quoted in a failure message, such as the version of "无效版本号：{version}".
inline constexpr std::size_t kMessageQuoteCharacters = 120;
inline constexpr std::size_t kMessageQuoteLines = 3;
inline std::string shortened_for_message(std::string_view text) {
    return shortened(text, kMessageQuoteCharacters, kMessageQuoteLines);
}

// For a failure's message in the application log.
inline constexpr std::size_t kLogCharacters = 2000;
inline constexpr std::size_t kLogLines = 20;
inline std::string shortened_for_log(std::string_view text) { return shortened(text, kLogCharacters, kLogLines); }

// For the release notes in the question, which must fit on the screen.
inline constexpr std::size_t kNotesCharacters = 3000;
inline constexpr std::size_t kNotesLines = 30;
inline std::string shortened_notes(std::string_view notes) { return shortened(notes, kNotesCharacters, kNotesLines); }

}  // namespace tolvane
