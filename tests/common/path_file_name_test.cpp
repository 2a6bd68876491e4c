/*
 * Checks that the file name is what follows the last separator, which is the slash on POSIX
 * systems and either slash or backslash on Windows, and that it is empty when the path ends in
 * one.
 */
#include "common/platform/file_system.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tolvane {
namespace {

TEST(PathFileName, SplitsAtThePlatformsSeparators) {
    struct Case {
        // One path, two right answers; the build decides which is compared.
        std::string_view path, posix, windows;
    };
    for (const Case& c : {
             Case{"log.asc", "log.asc", "log.asc"},
             Case{"dir/sub/log.asc", "log.asc", "log.asc"},
             Case{"a\\b.asc", "a\\b.asc", "b.asc"},
             Case{"dir\\sub/x\\y.asc", "x\\y.asc", "y.asc"},
             Case{"dir/", "", ""},
         }) {
#ifdef _WIN32
        EXPECT_EQ(platform::path_file_name(c.path), c.windows) << c.path;
#else
        EXPECT_EQ(platform::path_file_name(c.path), c.posix) << c.path;
#endif
    }
}

}  // namespace
}  // namespace tolvane
