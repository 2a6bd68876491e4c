// The report's version comes from the window's resource root, also on a Unix install where the
// resources lie in ../share/tolvane-can beside the program's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/resources.hpp"
#include "report/product_version.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

TEST(InstalledVersion, CandidatesAreTheProgramsFolderItsShareFolderAndTheSourceTree) {
    test::TempDir prefix;
    fs::create_directories(test::utf8_path(prefix.file("bin")));
    const std::string bin = prefix.file("bin");
    const auto candidates = resource_root_candidates(bin);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], bin);
    // Paths are compared element by element without looking at the disk, so a candidate written as
    // bin/../share/tolvane-can would not match: the ".." must already be resolved.
    EXPECT_EQ(fs::path(candidates[1]), test::utf8_path(prefix.path()) / "share" / "tolvane-can");
    EXPECT_EQ(fs::path(candidates[2]), fs::path(TOLVANE_SOURCE_ROOT));
    // Without a program folder there is nothing to derive the first two candidates from, and only
    // the source tree is left.
    EXPECT_EQ(resource_root_candidates(""), std::vector<std::string>{TOLVANE_SOURCE_ROOT}) << "program folder unknown";
}

// The bin folder exists but holds no VERSION at first, so the search passes over it and takes the
// share folder. Once bin has a VERSION of its own, the same call returns bin.
TEST(InstalledVersion, UnixInstallIsFoundAndReadForTheReport) {
    test::TempDir prefix;
    fs::create_directories(test::utf8_path(prefix.file("bin")));
    fs::create_directories(test::utf8_path(prefix.file("share/tolvane-can")));
    prefix.write("share/tolvane-can/VERSION", " 9.8.7\n");
    const std::string root = find_resource_root(resource_root_candidates(prefix.file("bin")));
    EXPECT_EQ(fs::path(root), test::utf8_path(prefix.path()) / "share" / "tolvane-can");
    EXPECT_EQ(read_product_version((fs::path(root) / "VERSION").string()), "9.8.7");

    prefix.write("bin/VERSION", "1.2.3");  // the Windows layout, beside the program, comes first
    EXPECT_EQ(find_resource_root(resource_root_candidates(prefix.file("bin"))), prefix.file("bin"));
}

// This reader reports a failure as an empty optional, where read_product_version gives the text
// "Unknown". A file of nothing but whitespace counts as a failure too.
TEST(InstalledVersion, ReaderGivesNothingForWhatIsNoVersion) {
    test::TempDir dir;
    EXPECT_EQ(read_version_file(dir.write("VERSION", "\t2.3.1 \r\n")), "2.3.1");
    EXPECT_EQ(read_version_file(dir.write("VERSION", " \n")), std::nullopt);
    // The literal is split because a hex escape takes in every hex digit that follows: written as
    // one, the 2 would become part of \xFE.
    EXPECT_EQ(read_version_file(dir.write("VERSION",
                                          "\xFF\xFE"
                                          "2")),
              std::nullopt)
        << "not UTF-8";
    EXPECT_EQ(read_version_file(dir.file("missing")), std::nullopt);
    EXPECT_EQ(read_version_file(dir.path()), std::nullopt) << "a folder";
}

}  // namespace
}  // namespace tolvane
