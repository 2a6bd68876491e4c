#include "common/replacing_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/errors.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

TEST(ReplacingFile, TargetChangesOnlyOnCommit) {
    test::TempDir dir;
    const std::string target = dir.write("report.html", "old");
    {
        ReplacingFile file(target);
        file.write("half of a new ");
        EXPECT_EQ(read_file(target), "old");
    }  // abandoned, as when writing fails
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    ReplacingFile file(target);
    file.write("new");
    file.commit();
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ReplacingFile, MissingFolderNamesTheTarget) {
    try {
        ReplacingFile file("/nonexistent-folder/report.html");
        FAIL();
    } catch (const FileNotFoundError& e) {
        EXPECT_NE(std::string(e.what()).find("'/nonexistent-folder/report.html'"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tolvane
