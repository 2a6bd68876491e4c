#include "report/product_version.hpp"

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/file_io.hpp"
#include "common/text_lines.hpp"
#include "definitions/number_text.hpp"

namespace tolvane {
namespace {

std::filesystem::path executable_directory() {
    std::error_code ec;
#ifdef _WIN32
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return {};
    return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
#else
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
#endif
}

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
    if (auto beside = executable_directory(); !beside.empty()) roots.push_back(beside);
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
