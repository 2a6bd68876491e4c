#pragma once
// White space at the ends of texts, in the program's two senses: the ASCII blanks of the
// formats it reads (numbers, DBC, ASC, XML attributes, HTTP headers, VERSION), and the Unicode
// white space that people type into cells and manifests (no-break, ideographic, line and
// paragraph separators too), in UTF-8 text.
#include <string_view>

namespace tolvane {

// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `text` without ASCII blanks at either end.
std::string_view trim_ascii_space(std::string_view text);

// `text` without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// Empty or made only of Unicode white space.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace tolvane
