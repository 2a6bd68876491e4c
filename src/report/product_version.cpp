#include "report/product_version.hpp"

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/file_io.hpp"
#include "common/platform/executable_path.hpp"
#include "common/text_lines.hpp"
#include "definitions/number_text.hpp"

namespace tolvane {
namespace {

std::string as_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

std::string read_product_version(const std::string& version_file) {
    static const std::string unknown = "Unknown";
    try {
        const std::string text = read_file(version_file);
        if (!is_valid_utf8(text)) return unknown;
        const std::string_view version = trim_blanks(text);
        return version.empty() ? unknown : std::string(version);
    } catch (const std::exception&) {
        return unknown;
    }
}

std::string get_product_version() {
    std::vector<std::filesystem::path> roots;
    if (const std::string beside = platform::executable_directory(); !beside.empty())
        roots.emplace_back(native_path(beside));
#ifdef TOLVANE_SOURCE_ROOT
    roots.emplace_back(std::u8string(reinterpret_cast<const char8_t*>(TOLVANE_SOURCE_ROOT)));
#endif
    for (const auto& root : roots) {
        std::error_code ec;
        const auto file = root / "VERSION";
        if (std::filesystem::exists(file, ec)) return read_product_version(as_utf8(file));
    }
    return "Unknown";
}

std::string product_mark_text() { return std::string(PRODUCT_MARK) + " · V" + get_product_version(); }

}  // namespace tolvane
