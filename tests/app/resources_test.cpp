/*
 * Checks how the program finds its resource folder, reads its version and ships its icon. The
 * version and root tests build small folders of their own, then one test compares the real lookup
 * with the source tree named by the build's TOLVANE_SOURCE_ROOT. The icon test parses the shipped
 * file byte by byte with the two integer readers defined before it.
 */
#include "app/core/resources.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/app_data.hpp"
#include "common/file_io.hpp"
#include "temp_dir.hpp"

namespace tolvane::app {
namespace {

namespace fs = std::filesystem;

TEST(AppVersion, TrimmedTextOrTheUnknownVersion) {
    test::TempDir dir;
    struct Case {
        std::string content;
        std::string expected;
    };
    // Whitespace is cut at both ends but kept inside, as in "2.3.1 beta". Text with nothing left
    // after trimming, or with the byte FF, which UTF-8 never contains, counts as unknown.
    const std::vector<Case> cases{
        {" 2.3.1\n", "2.3.1"},          {"2.3.1", "2.3.1"}, {"\t v2.4.0 \r\n\r\n", "v2.4.0"},
        {"2.3.1 beta\n", "2.3.1 beta"}, {"", "未知版本"},   {" \n\t\r\n", "未知版本"},
        {"2.3.\xFF\n", "未知版本"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_app_version(dir.write("VERSION", c.content)), c.expected) << c.content;
    EXPECT_EQ(read_app_version(dir.file("missing")), "未知版本");
    EXPECT_EQ(read_app_version(dir.path()), "未知版本") << "a folder";
}

TEST(ResourceRoot, FirstCandidateWithAVersionFile) {
    test::TempDir installed;
    test::TempDir tree;
    tree.write("VERSION", "1.0.0");
    const std::string empty = installed.path();
    EXPECT_EQ(find_resource_root({empty, tree.path()}), tree.path());
    // Now both folders qualify, so the result shows that list order decides.
    installed.write("VERSION", "2.0.0");
    EXPECT_EQ(find_resource_root({installed.path(), tree.path()}), installed.path());
    fs::remove(installed.file("VERSION"));
    fs::create_directory(installed.file("VERSION"));  // a folder of that name does not count
    EXPECT_EQ(find_resource_root({installed.path(), tree.path()}), tree.path());
    EXPECT_EQ(find_resource_root({installed.path()}), installed.path()) << "the last candidate when none has one";
    EXPECT_EQ(find_resource_root({}), "");
}

TEST(ResourceRoot, TestsFindTheSourceTree) {
    // The test program lies in the build tree, so the root is the top of the sources.
    EXPECT_EQ(fs::canonical(resource_root()), fs::canonical(TOLVANE_SOURCE_ROOT));
    EXPECT_EQ(fs::path(get_resource_path("VERSION")), fs::path(resource_root()) / "VERSION");
    EXPECT_EQ(fs::path(get_asset_path("tolvane_can.ico")), fs::path(resource_root()) / "assets" / "tolvane_can.ico");
    EXPECT_TRUE(fs::is_regular_file(get_asset_path("tolvane_can.ico")));
    EXPECT_EQ(get_app_version(), read_app_version(std::string(TOLVANE_SOURCE_ROOT) + "/VERSION"));
    EXPECT_NE(get_app_version(), "未知版本");
    // Has to run before app_version is read below.
    initialize_app_data();
    EXPECT_EQ(app_version, get_app_version());
}

// Starts at the last byte and shifts towards the first: the bytes 20 00 (hex) give 0x0020, which
// is 32. The cast to unsigned char keeps bytes from 80 up from being sign-extended, and at()
// throws if the file ends too early. The result holds at most 4 bytes.
std::uint32_t little_endian(const std::string& data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(data.at(at + i));
    return value;
}

std::uint32_t big_endian(const std::string& data, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(data.at(at + i));
    return value;
}

TEST(WindowIcon, EveryImageOfTheIconFileIsWhole) {
    const std::string data = read_file(get_asset_path("tolvane_can.ico"));
    ASSERT_GE(data.size(), 6u);
    EXPECT_EQ(little_endian(data, 0, 2), 0u);
    EXPECT_EQ(little_endian(data, 2, 2), 1u) << "an icon, not a cursor";
    const std::uint32_t count = little_endian(data, 4, 2);
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The directory follows a 6-byte header with 16 bytes per image, so entry 2 starts at 38.
        const std::size_t entry = 6 + 16 * i;
        // The width is stored in one byte, so 256 is written as 0.
        const std::uint32_t size = data.at(entry) == 0 ? 256 : static_cast<unsigned char>(data.at(entry));
        const std::uint32_t length = little_endian(data, entry + 8, 4);
        const std::uint32_t offset = little_endian(data, entry + 12, 4);
        // Added in 64 bits, since a damaged offset plus length could wrap around in 32 and pass.
        ASSERT_LE(std::uint64_t{offset} + length, data.size()) << size;
        const std::string image = data.substr(offset, length);
        if (image.starts_with("\x89PNG\r\n\x1a\n")) {
            EXPECT_EQ(big_endian(image, 16), size);  // IHDR width
        } else {
            EXPECT_EQ(little_endian(image, 0, 4), 40u) << "bitmap header of the " << size << " image";
            EXPECT_EQ(little_endian(image, 4, 4), size);
            // The header's height covers the colour rows and the mask rows below them, hence twice
            // the size.
            EXPECT_EQ(little_endian(image, 8, 4), 2 * size);
            EXPECT_EQ(little_endian(image, 14, 2), 32u);
            // Mask rows hold one bit per pixel, padded to 4 bytes: size 24 needs 4 bytes, size 48
            // needs 8. For size 16 the whole image is 40 + 1024 + 64 = 1128 bytes.
            const std::uint32_t mask_stride = (size + 31) / 32 * 4;
            EXPECT_EQ(length, 40 + size * size * 4 + mask_stride * size);
        }
        sizes.push_back(size);
    }
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{16, 24, 32, 48, 64, 128, 256}));
}

}  // namespace
}  // namespace tolvane::app
