#pragma once
// Qt's own texts that Qt's translations for the window's languages lack (its file dialog's
// "Folder" among them), by Qt's context and source text, so the window can say them itself.
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "i18n/language.hpp"

namespace tolvane {

struct QtTextRow {
    std::string_view context;  // Qt's translation context, a class name
    std::string_view source;   // Qt's English source text
    std::array<std::string_view, kLanguageOptions.size()> texts;
};

extern const std::span<const QtTextRow> kQtText;

// The text in `language` for Qt's `source` in `context`; none for a text this table lacks.
std::optional<std::string_view> find_qt_text(Language language, std::string_view context, std::string_view source);

}  // namespace tolvane
