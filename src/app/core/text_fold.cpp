/*
 * Lower-cases UTF-8 text by arithmetic on code points, independent of any locale. fold_case
 * handles ASCII directly, decodes two- and three-byte sequences, passes them through fold and
 * encodes the result again with append_utf8. Bytes it cannot decode are copied, so the function
 * accepts any input.
 */
#include "app/core/text_fold.hpp"

namespace tolvane::app {
namespace {

char32_t fold(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c < 0xC0) return c;
    // Capitals lie 0x20 below their small letters here, except 0xD7, the multiplication sign,
    // which has no case.
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
    if (c >= 0x100 && c <= 0x137) return c | 1;  // pairs: even upper, odd lower
    // In this range the capital is the odd one: 0x139 becomes 0x13A, and an even value is already
    // lower case.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    // The small form of this letter lies back in Latin-1, outside the pairs around it.
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
    return c;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string fold_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 0x20 : lead);
            ++i;
            continue;
        }
        // Only the two- and three-byte forms hold letters that fold.
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : 0;
        // The length is tested first so that the loop below never reads past the end of a cut-off
        // sequence.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!valid) {
            // Advances one byte only, so a letter after a stray lead byte is still folded.
            out += text[i++];
            continue;
        }
        char32_t c = length == 2 ? lead & 0x1F : lead & 0x0F;
        // The bytes C3 89 give (3 << 6) | 9 = 0xC9, which folds to 0xE9 and is written as C3 A9.
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if ((length == 3 && c < 0x800) || (c >= 0xD800 && c <= 0xDFFF)) {
            out.append(text.substr(i, length));  // not a well-formed scalar: kept as read
        } else {
            append_utf8(out, fold(c));
        }
        i += length;
    }
    return out;
}

}  // namespace tolvane::app
