/*
 * Plans several log files as one recording and reads them back as a single stream of frames. The
 * tests write small ASC or MF4 parts into a temporary directory, pass the paths to plan_recording,
 * and then inspect the plan or drain the source that parse_recording makes from it. The expected
 * lists hold times counted from the recording's start, in delivery order, so they pin both a
 * part's offset and the merge. The plan names its parts by path, so the directory has to live
 * until the reading is done.
 */
#include "log_readers/recording.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mf4_writer.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

// Equality compares the doubles exactly, which is workable only because read() rounds the times
// first.
struct Timed {
    double time;
    std::uint32_t id;
    bool operator==(const Timed&) const = default;
};

// Frames stay in the order the source delivers them. Rounding to whole microseconds removes the
// small error left by adding a part's offset to a frame's time, so the results can be compared
// with literals such as 11.0.
std::vector<Timed> read(const Recording& recording) {
    std::vector<Timed> frames;
    FrameSourcePtr source = parse_recording(recording);
    CanFrame frame;
    while (source->next(frame)) frames.push_back({std::round(frame.timestamp * 1e6) / 1e6, frame.can_id});
    return frames;
}

// An empty start leaves out the date line, which gives a part whose start is unknown.
std::string asc(const test::TempDir& dir, const std::string& name, const std::string& start, const std::string& lines) {
    return dir.write(name, (start.empty() ? "" : "date " + start + "\n") + lines);
}

// An MF4 part whose header holds a local start (so the test does not depend on the zone).
std::string mf4(const test::TempDir& dir, const std::string& name, std::uint64_t start_ns,
                const std::vector<std::pair<double, std::uint32_t>>& frames, bool cut = false) {
    std::vector<test::Mf4Frame> written;
    for (const auto& [time, id] : frames) written.push_back({.time = time, .id = id, .dlc = 1, .data = {1}});
    test::Mf4Layout layout;
    layout.start_ns = start_ns;
    layout.local_time = true;
    // A cut part is also marked as not finalized, so the two flags change together.
    layout.finalized = !cut;
    layout.cut_last_record = cut;
    const std::vector<std::uint8_t> bytes = test::write_mf4(written, layout);
    // The string is built from a pair of iterators because the bytes may contain zeros, which
    // would end a C string early.
    return dir.write(name, std::string(bytes.begin(), bytes.end()));
}

// 2023-08-23 10:00:00 as nanoseconds of a local reading.
constexpr std::uint64_t kTenOClock = 1'692'784'800'000'000'000ULL;

TEST(Recording, PartsFollowTheirStartsAndMergeWhereTheyOverlap) {
    test::TempDir dir;
    // Given later part first; the earlier part runs on past the later one's start.
    const std::string later = asc(dir, "b.asc", "Wed Aug 23 10:00:10 2023", "1.000000 1 2 Rx d 1 00\n");
    const std::string earlier =
        asc(dir, "a.asc", "Wed Aug 23 10:00:00 2023", "0.500000 1 1 Rx d 1 00\n12.000000 1 3 Rx d 1 00\n");
    const Recording recording = plan_recording({later, earlier});
    ASSERT_EQ(recording.parts.size(), 2u);
    EXPECT_EQ(recording.parts[0].path, earlier);
    EXPECT_EQ(recording.parts[1].path, later);
    EXPECT_EQ(recording.start, (DateTime{2023, 8, 23, 10, 0, 0, 0}));
    EXPECT_EQ(recording.parts[1].offset, 10.0);
    // The later part's frame at 1.0 lands at 10.0 + 1.0 = 11.0, between the earlier part's 0.5 and
    // 12.0. Reading the parts one after the other would give 12.0 before 11.0.
    EXPECT_EQ(read(recording), (std::vector<Timed>{{0.5, 1}, {11.0, 2}, {12.0, 3}}));
}

TEST(Recording, PartsOfDifferentFormatsShareOneTimeLine) {
    test::TempDir dir;
    const std::string first = mf4(dir, "first.mf4", kTenOClock, {{0.25, 1}, {30.0, 4}});
    const std::string second = asc(dir, "second.asc", "Wed Aug 23 10:00:20 2023", "5.000000 1 2 Rx d 1 00\n");
    // The start is 60 seconds after the first part's, and the suffix is in capitals to show that
    // its case does not matter.
    const std::string third = mf4(dir, "third.MF4", kTenOClock + 60'000'000'000ULL, {{0.0, 3}});
    const Recording recording = plan_recording({third, second, first});
    EXPECT_EQ(recording.parts[0].path, first);
    EXPECT_EQ(recording.start, (DateTime{2023, 8, 23, 10, 0, 0, 0}));
    // The ASC part starts 20 seconds in, so its frame at 5.0 becomes 25.0 and comes before the
    // first part's frame at 30.0.
    EXPECT_EQ(read(recording), (std::vector<Timed>{{0.25, 1}, {25.0, 2}, {30.0, 4}, {60.0, 3}}));
}

TEST(Recording, WithoutEveryStartThePartsKeepTheirOrderFromZero) {
    test::TempDir dir;
    const std::string dated = asc(dir, "a.asc", "Wed Aug 23 10:00:10 2023", "1.000000 1 1 Rx d 1 00\n");
    const std::string undated = asc(dir, "b.asc", "", "0.500000 1 2 Rx d 1 00\n");
    const Recording recording = plan_recording({dated, undated});
    EXPECT_EQ(recording.parts[0].path, dated);
    // One part without a start is enough to leave the whole recording without one.
    EXPECT_FALSE(recording.start);
    // Both offsets are zero here, yet the frames are still merged by time: 0.5 from the second
    // part comes before 1.0 from the first.
    EXPECT_EQ(read(recording), (std::vector<Timed>{{0.5, 2}, {1.0, 1}}));
}

TEST(Recording, NotesAndRefusalsCoverEveryPart) {
    test::TempDir dir;
    // This part starts five seconds after the whole one, so it is the second in time, and its note
    // still has to reach the joined source.
    const std::string cut = mf4(dir, "cut.mf4", kTenOClock + 5'000'000'000ULL, {{0.0, 2}}, true);
    const std::string whole = mf4(dir, "whole.mf4", kTenOClock, {{0.0, 1}});
    FrameSourcePtr source = parse_recording(plan_recording({cut, whole}));
    CanFrame frame;
    while (source->next(frame)) {
    }
    EXPECT_TRUE(source->notes().cut_last_record);
    // Every suffix is checked before any part is read.
    EXPECT_EQ(test::value_error_message([&] {
                  // The first path is valid and the second was never written. The expected text is
                  // about the suffix, so the refusal comes before the absence of the file is
                  // noticed.
                  plan_recording({whole, dir.file("missing.txt")});
              }),
              "日志文件只支持 .asc、.blf 或 .mf4");
}

}  // namespace
}  // namespace tolvane
