/*
 * Checks how a conversion's output is chosen and named from its source path: which extensions are
 * offered, how a typed path is completed, what file name is proposed and what the final status
 * says. Most cases are pure string work on paths that need not exist; only the source check
 * touches the disk, through a temporary folder. The extension returned for a source is the kind of
 * value the naming functions take as their second argument. Extensions are matched without regard
 * to case.
 */
#include "conversion/conversion_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.hpp"

namespace tolvane {
namespace {

// Only an .asc source, in either case, goes to .blf here; .blf, an unrelated extension and no
// extension at all give .asc.
TEST(ConversionPaths, TargetFollowsTheSourceExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"log.asc", ".blf"}, {"LOG.ASC", ".blf"}, {"log.blf", ".asc"}, {"log.txt", ".asc"}, {"log", ".asc"}};
    for (const auto& [source, target] : cases) EXPECT_EQ(conversion_target_extension(source), target) << source;
    EXPECT_EQ(conversion_format_label(".blf"), "Vector BLF");
    EXPECT_EQ(conversion_format_label(".asc"), "Vector ASC");
}

// A typed extension that already matches the target keeps its spelling; another one is replaced,
// and a name without one gets the target appended.
TEST(ConversionPaths, NormalizeGivesTheTargetExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/run1", "/data/run1.blf"},
        {"/data/run1.txt", "/data/run1.blf"},
        {"/data/run1.BLF", "/data/run1.BLF"},  // used as typed
        {"/data/run1.blf", "/data/run1.blf"},
        {"/data/run.1.asc", "/data/run.1.blf"},  // the first extension stays
        {"/data/.hidden", "/data/.hidden.blf"},  // a leading dot starts no extension
        {"/data/name.", "/data/name..blf"},      // nor does a trailing one
        {"/da.ta/run", "/da.ta/run.blf"},        // dots in folders are no extension
#ifdef _WIN32
        {"C:\\Logs.v2\\run", "C:\\Logs.v2\\run.blf"},
#else
        {"C:\\Logs.v2\\run", "C:\\Logs.blf"},  // a backslash is part of a POSIX file name
#endif
        {"C:\\Logs\\run.asc", "C:\\Logs\\run.blf"},
        {"行车记录.日志", "行车记录.blf"},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(normalize_conversion_path(typed, ".blf"), expected) << typed;
    // The match ignores case for .asc as well, so the mixed-case spelling survives.
    EXPECT_EQ(normalize_conversion_path("run.Asc", ".asc"), "run.Asc");
}

// The folder is dropped and only the last extension changes, so drive.2024.asc keeps its 2024.
// Unlike a typed path, the new extension takes the target's own spelling.
TEST(ConversionPaths, ProposedFileNameSwapsTheLastExtension) {
    EXPECT_EQ(conversion_file_name("/logs/drive.2024.asc", ".blf"), "drive.2024.blf");
    EXPECT_EQ(conversion_file_name("/logs/Drive.BLF", ".asc"), "Drive.asc");
    EXPECT_EQ(conversion_file_name("/logs/noext", ".blf"), "noext.blf");
}

TEST(ConversionPaths, SourceMustBeAnExistingAscOrBlfFile) {
    test::TempDir dir;
    // The files are empty yet accepted, so the answer rests on the name and not on the content.
    EXPECT_TRUE(is_conversion_source(dir.write("a.asc", "")));
    EXPECT_TRUE(is_conversion_source(dir.write("b.BLF", "")));
    EXPECT_FALSE(is_conversion_source(dir.write("c.txt", "")));
    EXPECT_FALSE(is_conversion_source(dir.file("missing.asc")));
    // A folder with a matching extension must still be refused: existing under the right name is
    // not enough.
    std::filesystem::create_directory(dir.file("folder.asc"));
    EXPECT_FALSE(is_conversion_source(dir.file("folder.asc")));
    EXPECT_FALSE(is_conversion_source(""));
}

TEST(ConversionPaths, CompleteStatusGroupsTheCount) {
    // The values sit on both sides of the first separator, 999 and 1000, and end at the largest
    // 64-bit unsigned number, whose leading group has two digits.
    const std::pair<std::uint64_t, const char*> counts[] = {{0, "0"},
                                                            {999, "999"},
                                                            {1000, "1,000"},
                                                            {123456, "123,456"},
                                                            {1234567, "1,234,567"},
                                                            {18446744073709551615ull, "18,446,744,073,709,551,615"}};
    for (const auto& [count, text] : counts) EXPECT_EQ(group_thousands(count), text);
    // The status shows the file name without its folder, and the count passes through the same
    // grouping.
    EXPECT_EQ(conversion_complete_status("转换完成", "/out/run1.blf", 1234567), "转换完成 · run1.blf · 1,234,567");
    EXPECT_EQ(extension_label(".asc"), ".ASC");
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

TEST(ConversionPaths, AnMf4LogConvertsToEitherWrittenFormat) {
    EXPECT_EQ(conversion_target_extensions("a.asc"), std::vector<std::string>{".blf"});
    EXPECT_EQ(conversion_target_extensions("a.BLF"), std::vector<std::string>{".asc"});
    EXPECT_EQ(conversion_target_extensions("a.mf4"), (std::vector<std::string>{".asc", ".blf"}));
    // The parts of one recording go wherever one of them may go.
    using Parts = std::vector<std::string>;
    EXPECT_EQ(conversion_target_extensions(Parts{"a.asc", "b.asc"}), std::vector<std::string>{".blf"});
    // The result is the union in order of first appearance: a.asc contributes .blf, then b.blf
    // adds .asc. In the next case a.blf gives .asc first, and the .asc that b.mf4 offers again is
    // not repeated.
    EXPECT_EQ(conversion_target_extensions(Parts{"a.asc", "b.blf"}), (std::vector<std::string>{".blf", ".asc"}));
    EXPECT_EQ(conversion_target_extensions(Parts{"a.blf", "b.mf4"}), (std::vector<std::string>{".asc", ".blf"}));
    const std::vector<std::string> both{".asc", ".blf"};
    EXPECT_EQ(normalize_conversion_path("out.BLF", both), "out.BLF");
    EXPECT_EQ(normalize_conversion_path("out.asc", both), "out.asc");
    // With several targets, any of them is kept as typed; otherwise the first in the list is used,
    // so the order decides the default.
    EXPECT_EQ(normalize_conversion_path("out.mf4", both), "out.asc");
    EXPECT_EQ(normalize_conversion_path("out", both), "out.asc");
}

}  // namespace
}  // namespace tolvane
