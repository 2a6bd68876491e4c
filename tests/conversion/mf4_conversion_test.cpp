// MF4 logs convert to ASC and to BLF frame for frame, and are refused as an output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../log_readers/blf_time_zone.hpp"
#include "../log_readers/mf4_fixture_frames.hpp"
#include "conversion/conversion_paths.hpp"
#include "conversion/convert_log.hpp"
#include "log_readers/blf_reader.hpp"
#include "log_readers/log_files.hpp"
#include "mf4_writer.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

std::vector<CanFrame> frames_of(const std::string& path) {
    std::vector<CanFrame> frames;
    // Error and remote frames do not come out of this source, so its result is compared with
    // data_frames() and not with the whole fixture.
    FrameSourcePtr source = parse_log(path);
    CanFrame frame;
    while (source->next(frame)) frames.push_back(frame);
    return frames;
}

// The file name is fixed, so a second call with the same folder would write to the same path.
std::string fixture(const test::TempDir& dir, const test::Mf4Layout& layout) {
    const std::vector<std::uint8_t> bytes = test::write_mf4(test::mf4_fixture_frames(), layout);
    return dir.write("drive.mf4", std::string(bytes.begin(), bytes.end()));
}

// The fixture's data frames, timed from the first frame (which the written logs count from).
std::vector<test::Mf4Frame> data_frames() {
    // Times are copied as the fixture has them; the tests subtract the first time themselves.
    std::vector<test::Mf4Frame> frames;
    for (const test::Mf4Frame& f : test::mf4_fixture_frames())
        if (f.kind == test::Mf4FrameKind::data) frames.push_back(f);
    return frames;
}

TEST(Mf4Conversion, ToAscKeepsEveryFieldAndTheStart) {
    test::ScopedTimeZone zone("Europe/Berlin");
    test::TempDir dir;
    test::Mf4Layout layout;
    layout.payload = test::Mf4Payload::vlsd_group;
    const std::string source = fixture(dir, layout);
    const std::string asc = dir.file("drive.asc");
    EXPECT_EQ(convert_log(source, asc), test::mf4_fixture_frames().size());  // error and remote frames too

    const std::vector<CanFrame> read = frames_of(asc);
    const std::vector<test::Mf4Frame> expected = data_frames();
    // Taken from the whole fixture, not from the data frames, because the written log counts from
    // its first record of whatever kind.
    const double first = test::mf4_fixture_frames().front().time;
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        const test::Mf4Frame& f = expected[i];
        // The fixture marks sent frames while CanFrame marks received ones, hence the negated tx.
        const CanFrame want{f.time - first, f.id, f.data, f.extended, f.channel, f.fd, !f.tx, f.brs, f.esi};
        EXPECT_NEAR(read[i].timestamp, want.timestamp, 1e-6) << i;
        CanFrame got = read[i];
        // Once the time has passed within its tolerance it is made identical, so that the
        // comparison of whole frames checks the remaining fields exactly.
        got.timestamp = want.timestamp;
        EXPECT_EQ(got, want) << i;
    }
    // The ASC header names the MF4 start plus the first frame's time, to the millisecond.
    const auto start = parse_log_start_time(source), asc_start = parse_log_start_time(asc);
    ASSERT_TRUE(start && asc_start);
    // Both starts are converted in the same zone, so their difference is the first frame's offset,
    // give or take the header's millisecond.
    EXPECT_NEAR(to_epoch_seconds(*asc_start) - to_epoch_seconds(*start), first, 0.001);
}

TEST(Mf4Conversion, ToBlfKeepsTheFramesAndTheirTimes) {
    test::TempDir dir;
    // This layout differs from the ASC test's in convention, order and storage, so the same frames
    // are also read from another arrangement of the file.
    test::Mf4Layout layout;
    layout.convention = test::Mf4Convention::bus_groups;
    layout.sorted = true;
    layout.storage = test::Mf4Storage::dz;
    const std::string source = fixture(dir, layout);
    const std::string blf = dir.file("drive.blf");
    EXPECT_EQ(convert_log(source, blf), test::mf4_fixture_frames().size());

    const std::vector<CanFrame> read = frames_of(blf);
    const std::vector<test::Mf4Frame> expected = data_frames();
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_NEAR(read[i].timestamp, expected[i].time - expected.front().time, 1e-6) << i;
        EXPECT_EQ(read[i].can_id, expected[i].id) << i;
        EXPECT_EQ(read[i].is_extended, expected[i].extended) << i;
        EXPECT_EQ(read[i].channel, expected[i].channel) << i;
        EXPECT_EQ(read[i].data, expected[i].data) << i;
    }
    // Remote and error frames go across too.
    BlfReader reader(blf);
    LogMessage message;
    // The flags add up as 0 or 1. BlfReader is used directly because frames_of() would not show
    // these records.
    int remote = 0, error = 0;
    while (reader.next(message)) remote += message.is_remote_frame, error += message.is_error_frame;
    EXPECT_EQ(remote, 1);
    EXPECT_EQ(error, 1);
}

TEST(Mf4Conversion, Mf4IsASourceOnly) {
    test::TempDir dir;
    const std::string source = fixture(dir, {});
    EXPECT_EQ(conversion_target_extension(source), ".asc");
    EXPECT_TRUE(is_conversion_source(source));
    const char* refused = "转换日志只支持 .asc、.blf 或 .mf4 源文件，输出只支持 .asc 或 .blf";
    // drive.asc does not exist in this folder, yet the format message is expected, so the
    // extension check comes before the search for the source.
    EXPECT_EQ(test::value_error_message([&] { convert_log(dir.file("drive.asc"), dir.file("out.mf4")); }), refused);
    // Source and output are both .mf4 here, and the unsupported-format message still wins over the
    // same-format one.
    EXPECT_EQ(test::value_error_message([&] { convert_log(source, dir.file("out.mf4")); }), refused);
}

}  // namespace
}  // namespace tolvane
