/*
 * Escapes text for HTML in a single pass, with the form of the double quote chosen by the caller.
 */
#include "report/html_escape.hpp"

namespace tolvane {

namespace {

std::string escaped(std::string_view text, std::string_view double_quote) {
    std::string out;
    out.reserve(text.size());
    // Each source character is replaced once, so the "&" of an entity just written is not escaped
    // again.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += double_quote; break;
            case '\'': out += "&#x27;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string html_escape(std::string_view text) { return escaped(text, "&quot;"); }

std::string chart_escape(std::string_view text) { return escaped(text, "&#34;"); }

}  // namespace tolvane
