#pragma once
// Lower-case folding for the signal search, without a locale: ASCII, Latin-1, Latin
// Extended-A, Greek, Cyrillic and full-width Latin letters fold; scripts without case
// (CJK, kana, Hangul) stay as they are. Invalid UTF-8 bytes pass through unchanged.
#include <string>
#include <string_view>

namespace tolvane::app {

std::string fold_case(std::string_view text);

}  // namespace tolvane::app
