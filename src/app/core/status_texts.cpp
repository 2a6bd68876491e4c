#include "app/core/status_texts.hpp"

#include <array>

#include "i18n/language.hpp"
#include "i18n/text_template.hpp"

namespace tolvane::app {
namespace {

using Texts = std::array<std::string_view, 4>;  // in LANGUAGE_OPTIONS order: zh-CN, en, ja, ko

constexpr Texts kMany{
    "一次只能拖入一个文件",
    "Drop one file at a time",
    "ファイルは一度に 1 つだけドロップできます",
    "파일은 한 번에 하나만 놓을 수 있습니다",
};

constexpr Texts kKind{
    "不支持的文件 · {name} · 请拖入 .dbc、.xlsx、.asc 或 .blf 文件",
    "Unsupported file · {name} · drop a .dbc, .xlsx, .asc or .blf file",
    "対応していないファイル · {name} · .dbc、.xlsx、.asc、.blf ファイルをドロップしてください",
    "지원하지 않는 파일 · {name} · .dbc, .xlsx, .asc 또는 .blf 파일을 놓으세요",
};

constexpr Texts kActionFailed{"操作失败", "Action failed", "操作に失敗しました", "작업 실패"};

constexpr Texts kUnknownFailure{"发生未知错误", "An unknown error occurred", "不明なエラーが発生しました",
                                "알 수 없는 오류가 발생했습니다"};

constexpr Texts kLeftOut{
    "CAN {channel} 中没有样本，未写入报告：{names}",
    "No samples on CAN {channel}, left out of the report: {names}",
    "CAN {channel} にサンプルがないためレポートから除外：{names}",
    "CAN {channel}에 샘플이 없어 보고서에서 제외됨: {names}",
};

constexpr Texts kMore{"等 {count} 个", "and {count} more", "ほか {count} 件", "외 {count}개"};

std::string_view in(const Texts& texts, std::string_view language) { return texts[language_index(language)]; }

}  // namespace

std::string drop_refused_many(std::string_view language) { return std::string(in(kMany, language)); }

std::string drop_refused_kind(std::string_view language, const std::string& name) {
    const NamedValue values[] = {{"name", name}};
    return fill_template(in(kKind, language), values);
}

std::string action_failed_title(std::string_view language) { return std::string(in(kActionFailed, language)); }

std::string unknown_failure_text(std::string_view language) { return std::string(in(kUnknownFailure, language)); }

std::string left_out_text(std::string_view language, int channel, const std::vector<std::string>& keys,
                          std::size_t names_shown) {
    std::string names;
    for (std::size_t i = 0; i < keys.size() && i < names_shown; ++i) names += (i ? ", " : "") + keys[i];
    if (keys.size() > names_shown) {
        const NamedValue more[] = {{"count", static_cast<std::int64_t>(keys.size() - names_shown)}};
        names += " " + fill_template(in(kMore, language), more);
    }
    const NamedValue values[] = {{"channel", channel}, {"names", names}};
    return fill_template(in(kLeftOut, language), values);
}

}  // namespace tolvane::app
