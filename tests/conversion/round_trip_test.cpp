// Logs converted there and back keep every field both formats carry.
#include <gtest/gtest.h>

#include <string>

#include "../log_readers/blf_time_zone.hpp"
#include "conversion/convert_log.hpp"
#include "conversion_test_support.hpp"
#include "log_readers/blf_frames.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::ScopedTimeZone;
using test::TempDir;

std::string example_path(const char* name) { return std::string(TOLVANE_TEST_DATA_DIR) + "/../../examples/" + name; }

// ASC -> BLF -> ASC: the same frames; the written log counts from its first frame, and its
// header names that frame's time (to the millisecond the header holds).
void expect_asc_round_trip(const std::string& asc, const TempDir& dir) {
    const auto frames = test::read_asc_frames(asc);
    ASSERT_FALSE(frames.empty());
    const std::string blf = dir.file("there.blf");
    const std::string back = dir.file("back.asc");
    EXPECT_EQ(convert_log(asc, blf), frames.size());
    EXPECT_EQ(convert_log(blf, back), frames.size());
    test::expect_same_frames(test::read_asc_frames(back), frames, -frames.front().timestamp);

    const auto start = parse_asc_start_time(asc);
    const auto back_start = parse_asc_start_time(back);
    ASSERT_TRUE(start && back_start);
    const double moved = to_epoch_seconds(*back_start) - to_epoch_seconds(*start);
    EXPECT_NEAR(moved, frames.front().timestamp, 0.001);
}

// BLF -> ASC -> BLF: the data frames with their absolute times (the ASC reader passes over
// error and remote frames, which the ASC in between holds).
void expect_blf_round_trip(const std::string& blf, const TempDir& dir) {
    const auto messages = test::read_blf_messages(blf);
    const std::string asc = dir.file("there.asc");
    const std::string back = dir.file("back.blf");
    EXPECT_EQ(convert_log(blf, asc), messages.size());
    EXPECT_EQ(convert_log(asc, back), test::data_frames_of(messages).size());
    test::expect_same_messages(test::read_blf_messages(back), test::data_frames_of(messages));
}

TEST(RoundTrip, ExampleAscThroughBlf) {
    ScopedTimeZone zone("Asia/Shanghai");
    TempDir dir;
    expect_asc_round_trip(example_path("demo.asc"), dir);
}

TEST(RoundTrip, GeneratedAscThroughBlf) {
    ScopedTimeZone zone("Europe/Berlin");
    TempDir dir;
    const std::string asc = dir.file("generated.asc");
    test::write_generated_asc(asc);
    expect_asc_round_trip(asc, dir);
}

TEST(RoundTrip, GeneratedBlfThroughAsc) {
    for (const char* zone_name : {"Asia/Shanghai", "America/New_York"}) {
        SCOPED_TRACE(zone_name);
        ScopedTimeZone zone(zone_name);
        TempDir dir;
        const std::string blf = dir.file("generated.blf");
        test::write_blf(blf, test::generated_messages());
        expect_blf_round_trip(blf, dir);
    }
}

TEST(RoundTrip, BlfOfAnotherWriterThroughAsc) {
    ScopedTimeZone zone("UTC");
    for (const char* name : {"blf/python_can_compressed.blf", "blf/python_can_split_stored.blf"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        expect_blf_round_trip(test::data_path(name), dir);
    }
}

}  // namespace
}  // namespace tolvane
