/*
 * Splits a template at its "{{" and "}}" marks into views, walking it once from left to right and
 * asking `field` for each value in turn. Returned values are not scanned for fields.
 */
#include "report/page_template.hpp"

#include <string>

#include "common/errors.hpp"

namespace tolvane {

std::vector<std::string_view> expand_template(std::string_view text,
                                              const std::function<std::string_view(std::string_view)>& field) {
    std::vector<std::string_view> pieces;
    std::size_t position = 0;
    while (true) {
        const auto open = text.find("{{", position);
        if (open == std::string_view::npos) break;
        const auto close = text.find("}}", open + 2);
        if (close == std::string_view::npos) throw RuntimeError("Report template: unterminated field");
        pieces.push_back(text.substr(position, open - position));
        pieces.push_back(field(text.substr(open + 2, close - open - 2)));
        position = close + 2;
    }
    // The text after the last field, pushed even when empty, so n fields give 2n + 1 pieces.
    pieces.push_back(text.substr(position));
    return pieces;
}

}  // namespace tolvane
