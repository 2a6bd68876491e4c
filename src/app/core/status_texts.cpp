#include "app/window/drop_text.hpp"

#include <array>

#include "i18n/language.hpp"
#include "i18n/text_template.hpp"

namespace tolvane::app {
namespace {

// In LANGUAGE_OPTIONS order: zh-CN, en, ja, ko.
constexpr std::array<std::string_view, 4> MANY{
    "一次只能拖入一个文件",
    "Drop one file at a time",
    "ファイルは一度に 1 つだけドロップできます",
    "파일은 한 번에 하나만 놓을 수 있습니다",
};

constexpr std::array<std::string_view, 4> KIND{
    "不支持的文件 · {name} · 请拖入 .dbc、.xlsx、.asc 或 .blf 文件",
    "Unsupported file · {name} · drop a .dbc, .xlsx, .asc or .blf file",
    "対応していないファイル · {name} · .dbc、.xlsx、.asc、.blf ファイルをドロップしてください",
    "지원하지 않는 파일 · {name} · .dbc, .xlsx, .asc 또는 .blf 파일을 놓으세요",
};

}  // namespace

std::string drop_refused_many(std::string_view language) { return std::string(MANY[language_index(language)]); }

std::string drop_refused_kind(std::string_view language, const std::string& name) {
    const NamedValue values[] = {{"name", name}};
    return fill_template(KIND[language_index(language)], values);
}

}  // namespace tolvane::app
