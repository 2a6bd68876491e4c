// One rule for "the last extension", shared by the readers' choice, the conversion's and the
// report's file names, the window's drops and the update's installer check.
#include <gtest/gtest.h>

#include <string_view>

#include "common/ascii.hpp"
#include "common/file_io.hpp"

namespace tolvane {
namespace {

struct ExtensionCase {
    std::string_view path;
    std::string_view last;  // as written
};

constexpr ExtensionCase kExtensionCases[] = {
    {"log.asc", ".asc"},
    {"dir/Run.BLF", ".BLF"},
    {"a.tar.gz", ".gz"},
    {"no_extension", ""},
    {"", ""},
    {".profile", ""},  // a name that starts with its only dot
    {"dir/.hidden.dbc", ".dbc"},
    {"log.", ""},  // a trailing dot is no extension
    {"log..", ""},
    {"report.html.", ""},
    {"dir.d/log", ""},  // a dot in a folder's name is not the file's
    {"dir.d/", ""},
    {"车速.XLSX", ".XLSX"},
};

TEST(LastExtension, FromTheLastDotOfTheFileName) {
    for (const ExtensionCase& c : kExtensionCases) {
        EXPECT_EQ(last_extension(c.path), c.last) << c.path;
        EXPECT_EQ(lower_extension(c.path), ascii_lower(c.last)) << c.path;
    }
}

TEST(LastExtension, BackslashSeparatesOnlyOnWindows) {
#ifdef _WIN32
    EXPECT_EQ(last_extension("a.d\\log"), "");
#else
    EXPECT_EQ(last_extension("a.d\\log"), ".d\\log") << "a backslash is part of a POSIX name";
#endif
    EXPECT_EQ(last_extension("dir\\log.asc"), ".asc");
}

}  // namespace
}  // namespace tolvane
