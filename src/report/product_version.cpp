/*
 * Reads the product version from a VERSION file, with a fixed text in its place when
 * read_version_file gives no value, and joins it to the product mark for display.
 */
#include "report/product_version.hpp"

#include "common/resources.hpp"

namespace tolvane {
namespace {

constexpr std::string_view kUnknownVersion = "Unknown";

}  // namespace

std::string read_product_version(const std::string& version_file) {
    return read_version_file(version_file).value_or(std::string(kUnknownVersion));
}

std::string get_product_version() { return read_product_version(resource_path("VERSION")); }

std::string product_mark_text() { return std::string(kProductMark) + " · V" + get_product_version(); }

}  // namespace tolvane
