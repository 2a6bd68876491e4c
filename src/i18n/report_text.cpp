#include "i18n/report_text.hpp"

namespace tolvane {

// Placeholder until the catalogue is filled in.
const std::vector<ReportLanguage>& report_translations() {
    static const std::vector<ReportLanguage> catalogue{{"zh-CN", {}}, {"en", {}}, {"ja", {}}, {"ko", {}}};
    return catalogue;
}

const ReportLanguage& report_language(std::string_view code) {
    for (const auto& language : report_translations())
        if (language.code == code) return language;
    return report_translations().front();
}

const std::string& ReportLanguage::text(std::string_view key) const {
    for (const auto& [k, v] : texts)
        if (k == key) return v;
    static const std::string empty;
    return empty;
}

}  // namespace tolvane
