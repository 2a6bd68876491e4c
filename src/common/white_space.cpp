#include "common/white_space.hpp"

#include <array>

namespace tolvane {
namespace {

// Multi-byte white space characters, UTF-8 encoded.
constexpr std::array<std::string_view, 19> kWideSpaces{
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

// ASCII blanks and the information separators, which Unicode counts as white space too.
bool is_unicode_space(char c) { return is_ascii_space(c) || (c >= '\x1c' && c <= '\x1f'); }

// Length of the white space character that `text` starts with (or ends with); 0 for none.
std::size_t space_at(std::string_view text, bool front) {
    if (!text.empty() && is_unicode_space(front ? text.front() : text.back())) return 1;
    for (const auto space : kWideSpaces)
        if (front ? text.starts_with(space) : text.ends_with(space)) return space.size();
    return 0;
}

}  // namespace

std::string_view trim_ascii_space(std::string_view text) {
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trim_white_space(std::string_view text) {
    while (const auto n = space_at(text, true)) text.remove_prefix(n);
    while (const auto n = space_at(text, false)) text.remove_suffix(n);
    return text;
}

}  // namespace tolvane
