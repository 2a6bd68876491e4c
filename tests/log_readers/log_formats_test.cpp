/*
 * Checks the table of log formats, from which paths are matched and the texts shown to users are
 * built. Lookup by path and lookup by id must lead to the same entry.
 */
#include "log_readers/log_formats.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "value_error_message.hpp"

namespace tolvane {
namespace {

TEST(LogFormats, EachSuffixNamesOneFormatInAnyLetterCase) {
    std::set<std::string_view> suffixes;
    for (const LogFormat& format : log_formats()) {
        // Inserting fails on a duplicate, so two formats sharing a suffix are caught here.
        EXPECT_TRUE(suffixes.insert(format.suffix).second) << format.suffix;
        // Comparing addresses shows that the lookup hands out the table's own entry, not a copy.
        EXPECT_EQ(&log_format(format.id), &format);
        std::string upper(format.suffix);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& path : {"dir/log" + std::string(format.suffix), "LOG" + upper, "a.b" + upper}) {
            ASSERT_NE(find_log_format(path), nullptr) << path;
            EXPECT_EQ(find_log_format(path)->id, format.id) << path;
            EXPECT_TRUE(is_log_path(path));
        }
        EXPECT_NE(format.read_frames, nullptr);
        EXPECT_NE(format.read_start_time, nullptr);
    }
}

TEST(LogFormats, OtherSuffixesAreNoLog) {
    // A name that is nothing but .asc counts as having no suffix, like the empty path.
    for (const char* path : {"log.txt", "log.asc.bak", "asc", "log", "", ".asc"}) {
        EXPECT_EQ(find_log_format(path), nullptr) << path;
        EXPECT_EQ(test::value_error_message([&] { log_format_of(path); }), "日志文件只支持 .asc、.blf 或 .mf4") << path;
    }
}

TEST(LogFormats, TextsListEveryFormatInTableOrder) {
    EXPECT_EQ(log_file_patterns(), "*.asc *.blf *.mf4");
    EXPECT_EQ(join_log_formats(LogFormatField::name, "/", "/"), "ASC/BLF/MF4");
    EXPECT_EQ(join_log_formats(LogFormatField::suffix, "、", " 或 "), ".asc、.blf 或 .mf4");
    // Only ASC and BLF are written: MF4 converts from, never to.
    EXPECT_EQ(join_log_formats(LogFormatField::name, ", ", " or ", true), "ASC or BLF");
}

}  // namespace
}  // namespace tolvane
