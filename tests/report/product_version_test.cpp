/*
 * Checks how the product version is read from a VERSION file, found for the running program and
 * joined into the product mark, with "Unknown" standing for every failure.
 */
#include "report/product_version.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.hpp"

namespace tolvane {
namespace {

TEST(ProductVersion, ReadsTrimmedTextOrUnknown) {
    const test::TempDir dir;
    // Whitespace is trimmed at both ends and a leading v is kept. The byte 0xff can't occur in
    // UTF-8, so that text is refused whole.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2.3.1", "2.3.1"}, {" 2.3.1\n", "2.3.1"}, {"\r\n\tv2.4.0  \r\n", "v2.4.0"},
        {"\n", "Unknown"},  {"", "Unknown"},       {"2.3\xff", "Unknown"},
    };
    for (const auto& [content, expected] : cases)
        EXPECT_EQ(read_product_version(dir.write("VERSION", content)), expected) << content;
}

TEST(ProductVersion, MissingOrUnreadableFileIsUnknown) {
    const test::TempDir dir;
    EXPECT_EQ(read_product_version(dir.file("VERSION")), "Unknown");
    // A folder exists but can't be read as a file, and must not throw.
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(read_product_version(dir.file("folder")), "Unknown");
}

TEST(ProductVersion, ComesFromTheSourceTreeWhenNothingLiesBesideTheProgram) {
    EXPECT_EQ(get_product_version(), read_product_version(std::string(TOLVANE_SOURCE_ROOT) + "/VERSION"));
    // Without this, the check above would also pass if both sides were "Unknown".
    EXPECT_NE(get_product_version(), "Unknown");
}

TEST(ProductVersion, MarkJoinsProductAndVersion) {
    EXPECT_EQ(product_mark_text(), "Tolvane CAN™ · V" + get_product_version());
}

}  // namespace
}  // namespace tolvane
