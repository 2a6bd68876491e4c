#include "log_readers/log_files.hpp"

#include <gtest/gtest.h>

#include "asc_test_support.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::TempDir;
using test::value_error_of;

TEST(LogFiles, ReadsAscByLowerCaseExtension) {
    TempDir dir;
    for (const char* name : {"log.asc", "log.ASC", "log.Asc"}) {
        const std::string path = dir.write(name, "date Wed Aug 23 10:23:45 2023\n0.1 1 123 Rx d 1 01\n");
        FrameSourcePtr frames = parse_log(path);
        CanFrame frame;
        ASSERT_TRUE(frames->next(frame)) << name;
        EXPECT_EQ(frame.can_id, 0x123u);
        EXPECT_FALSE(frames->next(frame));
        EXPECT_EQ(parse_log_start_time(path), (DateTime{2023, 8, 23, 10, 23, 45, 0}));
    }
}

TEST(LogFiles, PassesTheProgressCallbackOn) {
    TempDir dir;
    const std::string path = dir.write("p.asc", "0.1 1 123 Rx d 1 01\n");
    std::vector<double> reports;
    FrameSourcePtr frames = parse_log(path, [&](double f) { reports.push_back(f); });
    CanFrame frame;
    while (frames->next(frame)) {}
    EXPECT_EQ(reports, std::vector<double>{1.0});
}

TEST(LogFiles, RefusesOtherSuffixesBeforeReading) {
    TempDir dir;
    for (const char* name : {"log.txt", "log.asc.bak", "asc", "log"}) {
        const std::string existing = dir.write(name, "0.1 1 123 Rx d 1 01\n");
        const std::string missing = dir.file(std::string("missing_") + name);
        for (const std::string& path : {existing, missing}) {
            EXPECT_EQ(value_error_of([&] { parse_log(path); }), "日志文件只支持 .asc 或 .blf") << path;
            EXPECT_EQ(value_error_of([&] { parse_log_start_time(path); }), "日志文件只支持 .asc 或 .blf") << path;
        }
    }
}

TEST(LogFiles, HandsBlfFilesToTheBlfReader) {
    TempDir dir;
    // A missing .blf reaches the BLF reader, which fails in its own way (not with the suffix message).
    for (const char* name : {"missing.blf", "missing.BLF"}) {
        const std::string path = dir.file(name);
        EXPECT_THROW(
            {
                FrameSourcePtr frames = parse_log(path);
                CanFrame frame;
                frames->next(frame);
            },
            Error);
        try {
            parse_log_start_time(path);
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()), "日志文件只支持 .asc 或 .blf");
        }
    }
}

}  // namespace
}  // namespace tolvane
