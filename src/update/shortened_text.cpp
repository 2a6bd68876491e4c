#include "update/shortened_text.hpp"

namespace tolvane {
namespace {

// A byte that continues a UTF-8 sequence rather than starting a character.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string shortened(std::string_view text, std::size_t max_characters, std::size_t max_lines) {
    std::size_t characters = 0;
    std::size_t lines = 1;
    std::size_t cut = std::string_view::npos;  // byte where the shown part ends
    std::size_t shown = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (is_continuation(text[at])) continue;
        if (cut == std::string_view::npos && characters == max_characters) {
            cut = at;
            shown = characters;
        }
        ++characters;
        if (text[at] == '\n') ++lines;
        if (lines > max_lines && cut == std::string_view::npos) {
            cut = at;  // the line break itself is not shown
            shown = characters - 1;
        }
    }
    if (cut == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, cut)) + "…（已截断：仅显示前 " + std::to_string(shown) + " 个字符，共 " +
           std::to_string(characters) + " 个）";
}

}  // namespace tolvane
