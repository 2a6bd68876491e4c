#pragma once
// White space as the manifest's writers mean it: ASCII blanks and the Unicode spaces
// (no-break, ideographic, line and paragraph separators), in UTF-8 text.
#include <string_view>

namespace tolvane {

// `text` without white space at either end.
std::string_view trim_white_space(std::string_view text);

// Empty or made only of white space.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace tolvane
