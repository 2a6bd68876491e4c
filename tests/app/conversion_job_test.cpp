// The conversion job moves the bar as it reads its source, from the job's start towards its
// end, never backwards, and the output holds every message.
#include <gtest/gtest.h>

#include <cstdio>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/conversion_job.hpp"
#include "temp_dir.hpp"

namespace tolvane::app {
namespace {

TEST(ConversionJob, TheBarFollowsTheSourceAsItIsRead) {
    test::TempDir dir;
    std::string log = "date Mon Jan 4 10:00:00.000 am 2027\nbase hex  timestamps absolute\n";
    constexpr int kLines = 20000;
    char line[96];
    for (int i = 0; i < kLines; ++i) {
        std::snprintf(line, sizeof line, "   %d.%06d 1  100  Rx   d 2 %02X 00\n", i / 1000, (i % 1000) * 1000, i % 256);
        log += line;
    }
    const std::string source = dir.write("drive.asc", log);
    std::vector<int> shown;
    const ConversionOutput output = run_conversion_job(
        {source}, dir.file("drive.blf"), JobContext(std::stop_token(), [&](int percent) { shown.push_back(percent); }));
    EXPECT_EQ(output.count, kLines);
    ASSERT_GE(shown.size(), 10u) << "the bar moves while the source is read";
    EXPECT_GT(shown.front(), JobRunner::kStartPercent);
    EXPECT_LE(shown.back(), 95) << "the end is the job's own";
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]) << "never backwards";
}

}  // namespace
}  // namespace tolvane::app
