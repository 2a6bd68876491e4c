#pragma once
// The report page's own four-language text catalogue.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

using TextTable = std::vector<std::pair<std::string, std::string>>;  // key -> text, in catalogue order

struct ReportLanguage {
    std::string code;  // "zh-CN", "en", "ja", "ko"
    TextTable texts;
    const std::string& text(std::string_view key) const;
};

// zh-CN, en, ja, ko in that order; every language holds the same keys in the same order.
const std::vector<ReportLanguage>& report_translations();

// The texts of the normalised language: any code but the four gives zh-CN.
const ReportLanguage& report_language(std::string_view code);

}  // namespace tolvane
