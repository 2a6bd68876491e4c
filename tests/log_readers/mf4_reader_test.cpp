/*
 * Builds small MF4 files in memory with a test writer, saves them and compares what Mf4Reader and
 * the general log functions deliver with the frames put in. The same fixture frames go through
 * many layouts, which must make no difference to the result. Other tests cut or overwrite bytes at
 * offsets found by following the file's links, to separate an unfinished recording, which is read
 * as far as it goes, from damage, which is refused. The last part repeats readings with worker
 * threads and expects equal records and equal failures.
 */
#include "log_readers/mf4_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "blf_time_zone.hpp"
#include "common/platform/local_time.hpp"
#include "log_readers/log_files.hpp"
#include "log_readers/mf4_frames.hpp"
#include "mf4_fixture_frames.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

using test::Mf4Convention;
using test::Mf4Frame;
using test::Mf4FrameKind;
using test::Mf4Layout;
using test::Mf4Payload;
using test::Mf4Storage;

std::string write_file(const test::TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return dir.write(name, std::string(bytes.begin(), bytes.end()));
}

// What the reader must deliver for a written frame.
void expect_message(const Mf4Frame& f, const LogMessage& m, double time, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_NEAR(time, f.time, 1e-9);
    EXPECT_EQ(m.is_error_frame, f.kind == Mf4FrameKind::error);
    EXPECT_EQ(m.is_remote_frame, f.kind == Mf4FrameKind::remote);
    EXPECT_EQ(m.channel, f.channel);
    EXPECT_EQ(m.is_rx, !f.tx);
    // For an error frame only time, kind, channel and direction are compared; id, flags and data
    // are left open.
    if (f.kind == Mf4FrameKind::error) return;
    EXPECT_EQ(m.arbitration_id, f.id);
    EXPECT_EQ(m.is_extended, f.extended);
    EXPECT_EQ(m.is_fd, f.fd);
    EXPECT_EQ(m.bitrate_switch, f.brs);
    EXPECT_EQ(m.error_state_indicator, f.esi);
    EXPECT_EQ(m.dlc, f.dlc);
    EXPECT_EQ(std::vector<std::uint8_t>(m.data().begin(), m.data().end()), f.data);
}

struct LayoutCase {
    // The name only labels failures, since all layouts run inside one test.
    const char* name;
    Mf4Layout layout;
};

// Sets the five choices the cases vary most and leaves the rest of the layout at its defaults;
// rarer options are set by the caller afterwards.
Mf4Layout layout(Mf4Convention convention, bool sorted, int id_size, Mf4Storage storage, Mf4Payload payload) {
    Mf4Layout l;
    l.convention = convention;
    l.sorted = sorted;
    l.record_id_size = id_size;
    l.storage = storage;
    l.payload = payload;
    return l;
}

std::vector<LayoutCase> layout_cases() {
    using C = Mf4Convention;
    using S = Mf4Storage;
    using P = Mf4Payload;
    // The combinations are a selection, not the full product: each record id size, storage form
    // and payload form occurs at least once, with both group conventions.
    std::vector<LayoutCase> cases = {
        {"frame groups, unsorted, 1-byte ids, DT", layout(C::frame_groups, false, 1, S::dt, P::in_record)},
        {"frame groups, unsorted, 2-byte ids, DZ, SD", layout(C::frame_groups, false, 2, S::dz, P::signal_data)},
        {"frame groups, unsorted, 4-byte ids, transposed DZ, VLSD",
         layout(C::frame_groups, false, 4, S::dz_transposed, P::vlsd_group)},
        {"frame groups, unsorted, 8-byte ids, DL", layout(C::frame_groups, false, 8, S::dl, P::in_record)},
        {"frame groups, sorted, HL", layout(C::frame_groups, true, 1, S::hl, P::in_record)},
        {"frame groups, sorted, VLSD", layout(C::frame_groups, true, 1, S::dt, P::vlsd_group)},
        {"bus groups, sorted, DT", layout(C::bus_groups, true, 1, S::dt, P::in_record)},
        {"bus groups, unsorted, DZ, SD", layout(C::bus_groups, false, 2, S::dz, P::signal_data)},
        {"bus groups, sorted, DL, VLSD", layout(C::bus_groups, true, 1, S::dl, P::vlsd_group)},
        {"bus groups, sorted, HL, SD", layout(C::bus_groups, true, 1, S::hl, P::signal_data)},
    };
    // From here on each case starts from a plain layout and changes one further property, so a
    // failure points to that property.
    Mf4Layout nanoseconds = layout(C::frame_groups, false, 1, S::dt, P::in_record);
    nanoseconds.time_in_nanoseconds = true;
    cases.push_back({"integer master through a linear conversion", nanoseconds});
    Mf4Layout table = layout(C::bus_groups, true, 1, S::dt, P::in_record);
    table.data_length_by_table = true;
    cases.push_back({"data length by the DLC's value-to-value table", table});
    Mf4Layout unfinished = layout(C::frame_groups, false, 1, S::dt, P::in_record);
    unfinished.finalized = false;
    cases.push_back({"unfinalized", unfinished});
    Mf4Layout unfinished_sorted = layout(C::bus_groups, true, 1, S::dt, P::in_record);
    unfinished_sorted.finalized = false;
    cases.push_back({"unfinalized, sorted groups per bus", unfinished_sorted});
    Mf4Layout port_named = layout(C::frame_groups, true, 1, S::dt, P::in_record);
    port_named.acquisition_name = "CAN Bus 1";
    cases.push_back({"frame groups named after the logger's port", port_named});
    // Here a frame record precedes the payload it refers to, so the reader cannot hand the frame
    // out before it has read further.
    Mf4Layout payload_after = layout(C::frame_groups, false, 1, S::dt, P::vlsd_group);
    payload_after.payload_after_frame = true;
    cases.push_back({"VLSD records after their frames'", payload_after});
    Mf4Layout payload_after_sorted = layout(C::bus_groups, true, 1, S::dz, P::vlsd_group);
    payload_after_sorted.payload_after_frame = true;
    cases.push_back({"VLSD records after their frames', sorted, DZ", payload_after_sorted});
    Mf4Layout version_420 = layout(C::frame_groups, false, 1, S::dt, P::in_record);
    version_420.version = 420;
    cases.push_back({"version 4.20", version_420});
    return cases;
}

TEST(Mf4Reader, ReadsEveryLayoutFrameForFrame) {
    test::TempDir dir;
    // The fixture frames are in rising time order. Sorted layouts keep groups apart in the file,
    // so comparing by position also checks that the reader merges them back by time.
    const std::vector<Mf4Frame> frames = test::mf4_fixture_frames();
    int n = 0;
    for (const LayoutCase& c : layout_cases()) {
        const std::string path =
            write_file(dir, "log" + std::to_string(n++) + ".mf4", test::write_mf4(frames, c.layout));
        Mf4Reader reader(path);
        LogMessage message;
        std::size_t count = 0;
        while (reader.next(message)) {
            // Stops before frames[count] would run past the end if the reader delivers too many
            // records.
            ASSERT_LT(count, frames.size()) << c.name;
            expect_message(frames[count], message, reader.time(), c.name);
            // The tolerance is wider than for the time from the start: a double holding seconds
            // since the epoch has fewer digits left for the fraction.
            EXPECT_NEAR(message.timestamp, reader.start_timestamp() + frames[count].time, 1e-6) << c.name;
            ++count;
        }
        EXPECT_EQ(count, frames.size()) << c.name;
        EXPECT_FALSE(reader.cut_last_record()) << c.name;
        EXPECT_EQ(reader.skipped_groups(), 0u) << c.name;
    }
}

TEST(Mf4Reader, LeavesOutAFrameWhosePayloadAfterItWasNotYetWritten) {
    test::TempDir dir;
    const std::vector<Mf4Frame> frames = test::mf4_fixture_frames();
    Mf4Layout l = layout(Mf4Convention::frame_groups, false, 1, Mf4Storage::dt, Mf4Payload::vlsd_group);
    l.payload_after_frame = true;
    l.finalized = false;
    std::vector<std::uint8_t> bytes = test::write_mf4(frames, l);
    // The last frame's own record stays whole and only its payload is cut, so the reader must drop
    // a frame it has already seen, and note the cut.
    bytes.resize(bytes.size() - 3);  // into the last frame's payload record, written after it
    Mf4Reader reader(write_file(dir, "w.mf4", bytes));
    LogMessage message;
    std::size_t count = 0;
    while (reader.next(message)) {
        expect_message(frames[count], message, reader.time(), std::to_string(count));
        ++count;
    }
    EXPECT_EQ(count, frames.size() - 1);
    EXPECT_TRUE(reader.cut_last_record());

    // Frames that point past every payload written are damage, not a cut last record.
    std::vector<std::uint8_t> damaged = test::write_mf4(frames, l);
    // One mebibyte, far more than the few payload bytes this fixture holds.
    const std::uint64_t beyond_every_payload = 1u << 20;
    const std::uint8_t frame_tag[] = {'#', '#', 'D', 'T'};
    // The data block is found by its tag. Its header takes 24 bytes (tag, reserved bytes, length,
    // link count) and it has no links, so the first record starts 24 bytes behind the tag.
    const auto data = static_cast<std::size_t>(
        std::search(damaged.begin(), damaged.end(), std::begin(frame_tag), std::end(frame_tag)) - damaged.begin());
    // The first record is the first frame's (id 1): its payload offset sits at 16 in the record.
    ASSERT_EQ(damaged[data + 24], 1);
    // One byte of record id and 16 bytes into the record put the offset at data + 41. The file is
    // still marked unfinalized, yet this must fail instead of passing for a cut end.
    std::memcpy(&damaged[data + 24 + 1 + 16], &beyond_every_payload, 8);
    const std::string path = write_file(dir, "d.mf4", damaged);
    const std::string failure = test::value_error_message([&] {
        Mf4Reader damaged_reader(path);
        LogMessage m;
        while (damaged_reader.next(m)) {
        }
    });
    EXPECT_NE(failure.find("变长数据缺失"), std::string::npos) << failure;
}

TEST(Mf4Reader, LeavesOutTheCutLastRecordOfAnUnfinalizedFile) {
    test::TempDir dir;
    const std::vector<Mf4Frame> frames = test::mf4_fixture_frames();
    for (const bool sorted : {false, true}) {
        Mf4Layout l = layout(Mf4Convention::frame_groups, sorted, 1, Mf4Storage::dt, Mf4Payload::in_record);
        l.finalized = false;
        // The writer adds a partial record behind the whole ones, so the count below stays at the
        // full number of frames.
        l.cut_last_record = true;
        const std::string path = write_file(dir, sorted ? "s.mf4" : "u.mf4", test::write_mf4(frames, l));
        Mf4Reader reader(path);
        LogMessage message;
        std::size_t count = 0;
        while (reader.next(message)) ++count;
        EXPECT_EQ(count, frames.size());
        // The flag is checked after next has returned false, when the end of the data has been
        // reached.
        EXPECT_TRUE(reader.cut_last_record());

        // The frames' notes say so too.
        FrameSourcePtr source = parse_log(path);
        CanFrame frame;
        while (source->next(frame)) {
        }
        EXPECT_TRUE(source->notes().cut_last_record);
    }
}

TEST(Mf4Reader, FramesAreDataFramesTimedFromTheStart) {
    test::TempDir dir;
    const std::vector<Mf4Frame> frames = test::mf4_fixture_frames();
    Mf4Layout l;
    l.lin_group = true;
    const std::string path = write_file(dir, "Log.MF4", test::write_mf4(frames, l));
    FrameSourcePtr source = parse_log(path);
    std::vector<CanFrame> read;
    CanFrame frame;
    while (source->next(frame)) read.push_back(frame);
    std::vector<CanFrame> expected;
    for (const Mf4Frame& f : frames) {
        // The frame source leaves out remote and error frames, so six of the eight fixture frames
        // are expected.
        if (f.kind != Mf4FrameKind::data) continue;
        // The order follows the fields of CanFrame; the direction is inverted because the fixture
        // marks sent frames while CanFrame marks received ones.
        expected.push_back({f.time, f.id, f.data, f.extended, f.channel, f.fd, !f.tx, f.brs, f.esi});
    }
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        // These times count from the start of the recording, not from the epoch, so a much tighter
        // tolerance holds than for message timestamps.
        EXPECT_NEAR(read[i].timestamp, expected[i].timestamp, 1e-12);
        read[i].timestamp = expected[i].timestamp;
        EXPECT_EQ(read[i], expected[i]) << i;
    }
    EXPECT_EQ(source->notes().skipped_groups, 1u);  // the LIN group
    EXPECT_FALSE(source->notes().cut_last_record);
}

TEST(Mf4Reader, ReportsProgressUpToOne) {
    test::TempDir dir;
    std::vector<Mf4Frame> frames;
    for (int i = 0; i < 2000; ++i) frames.push_back({.time = i * 0.001, .id = 0x100, .dlc = 1, .data = {1}});
    const std::string path = write_file(dir, "p.mf4", test::write_mf4(frames, {}));
    std::vector<double> reports;
    FrameSourcePtr source = parse_mf4(path, [&](double f) { reports.push_back(f); });
    CanFrame frame;
    while (source->next(frame)) {
    }
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 1.0);
    // 1.0 is kept for the end: earlier reports stop at 0.99, so a listener can take 1.0 to mean
    // finished.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_LE(reports[i], 0.99);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

TEST(Mf4StartTime, HonoursTheLocalTimeAndOffsetFlags) {
    test::ScopedTimeZone zone("Asia/Shanghai");
    test::TempDir dir;
    // 2023-11-14 22:13:20.5 UTC
    const std::uint64_t start_ns = 1'700'000'000'500'000'000ULL;
    struct Case {
        const char* name;
        bool local_time, offsets_valid;
        int tz, dst;
        DateTime expected;
    };
    // Shanghai is eight hours ahead, so 22:13:20.5 UTC becomes 06:13:20.5 the next day. Valid
    // offsets replace the computer's zone and are added together: 60 + 60 minutes give 00:13:20.5,
    // and -300 gives 17:13:20.5. A local start is shown unchanged.
    const Case cases[] = {
        {"a UTC start read in the computer's zone", false, false, 0, 0, {2023, 11, 15, 6, 13, 20, 500000}},
        {"a UTC start with the recorder's offsets", false, true, 60, 60, {2023, 11, 15, 0, 13, 20, 500000}},
        {"negative offsets", false, true, -300, 0, {2023, 11, 14, 17, 13, 20, 500000}},
        {"a local start as written", true, false, 0, 0, {2023, 11, 14, 22, 13, 20, 500000}},
    };
    for (const Case& c : cases) {
        Mf4Layout l;
        l.start_ns = start_ns;
        l.local_time = c.local_time;
        l.offsets_valid = c.offsets_valid;
        l.tz_offset_minutes = c.tz;
        l.dst_offset_minutes = c.dst;
        const std::string path = write_file(dir, "t.mf4", test::write_mf4(test::mf4_fixture_frames(), l));
        EXPECT_EQ(parse_log_start_time(path), c.expected) << c.name;
        // The timestamp is the shown date-time read back in the computer's zone, not always the
        // recorded instant. With offsets of 60 + 60 minutes, 00:13:20.5 in Shanghai is 16:13:20.5
        // UTC, six hours before the start stored in the file.
        EXPECT_EQ(Mf4Reader(path).start_timestamp(), platform::epoch_from_local(c.expected)) << c.name;
    }
}

// Bytes of a fixture, changed where a test damages it.
struct Damage {
    const char* name;
    Mf4Layout layout;
    // A plain function pointer is enough because the lambdas capture nothing; what they need they
    // look up in the bytes they are given.
    void (*damage)(std::vector<std::uint8_t>& bytes);
    const char* problem;  // the end of the message
};

// Reads one link of a block. Links follow the 24-byte block header, 8 bytes each, so index 2 lies
// at block + 40. Copying the bytes avoids a misaligned read.
std::uint64_t link_at(const std::vector<std::uint8_t>& bytes, std::uint64_t block, int index) {
    std::uint64_t value = 0;
    std::memcpy(&value, &bytes[block + 24 + 8 * static_cast<std::size_t>(index)], 8);
    return value;
}
void set_link(std::vector<std::uint8_t>& bytes, std::uint64_t block, int index, std::uint64_t value) {
    std::memcpy(&bytes[block + 24 + 8 * static_cast<std::size_t>(index)], &value, 8);
}
// The header block follows the 64-byte identification block, and its first link leads to the first
// data group.
std::uint64_t first_data_group(const std::vector<std::uint8_t>& bytes) { return link_at(bytes, 64, 0); }

TEST(Mf4Reader, RefusesDamageWithTheFileAndOffset) {
    test::TempDir dir;
    Mf4Layout dz;
    dz.storage = Mf4Storage::dz;
    // In a data group, link 0 leads to the next group, link 1 to its channel groups and link 2 to
    // its data. Four links end at 56, where the record id size sits. In a compressed block the
    // packed bytes start at 48, so changing byte 50 leaves the two-byte zlib header intact and
    // spoils the stream behind it.
    const Damage cases[] = {
        {"not an MDF file", {}, [](auto& b) { std::memcpy(b.data(), "MDX     ", 8); }, "处文件不是 MDF 4 文件"},
        {"cut inside the description", {}, [](auto& b) { b.resize(200); }, "块位于文件之外"},
        {"a block outside the file", {}, [](auto& b) { set_link(b, 64, 0, b.size() + 800); }, "处块位于文件之外"},
        {"a data group linking itself",
         {},
         [](auto& b) { set_link(b, first_data_group(b), 0, first_data_group(b)); },
         "处块链接形成循环"},
        {"a link to a block of another kind",
         {},
         [](auto& b) { set_link(b, first_data_group(b), 1, first_data_group(b)); },
         "处块类型不符"},
        {"an unknown record id",
         {},
         [](auto& b) { b[link_at(b, first_data_group(b), 2) + 24] = 99; },
         "处记录 ID 99 不属于任何通道组"},
        {"an absurd unpacked size", dz,
         [](auto& b) {
             // 1 << 40 is the 1099511627776 named in the expected message. It goes over the
             // unpacked size at offset 32 of the block, which must be refused rather than
             // allocated.
             const std::uint64_t huge = 1ULL << 40;
             std::memcpy(&b[link_at(b, first_data_group(b), 2) + 32], &huge, 8);
         },
         "处压缩块过大（1099511627776 字节）"},
        {"damaged compressed data", dz, [](auto& b) { b[link_at(b, first_data_group(b), 2) + 50] ^= 0xFF; },
         "处压缩数据无法解压"},
        {"a finalized file cut in its last record", {}, [](auto& b) { b.resize(b.size() - 5); }, "处块位于文件之外"},
        {"an absurd record id size", {}, [](auto& b) { b[first_data_group(b) + 24 + 32] = 3; }, "处记录 ID 长度无效"},
        {"a time that is no number",
         {},
         [](auto& b) {
             const double nan = std::numeric_limits<double>::quiet_NaN();
             std::memcpy(&b[link_at(b, first_data_group(b), 2) + 24 + 1], &nan, 8);  // after the record id
         },
         "处时间戳无效"},
    };
    for (const Damage& c : cases) {
        // Each case damages a fresh file, so no change carries over to the next one.
        std::vector<std::uint8_t> bytes = test::write_mf4(test::mf4_fixture_frames(), c.layout);
        c.damage(bytes);
        const std::string path = write_file(dir, "bad.mf4", bytes);
        const std::string message = test::value_error_message([&] {
            // Some damage is noticed on opening and some only when the records are reached, so
            // both happen inside the guarded call.
            Mf4Reader reader(path);
            LogMessage m;
            while (reader.next(m)) {
            }
        });
        // Finding the text at position 0 means the message begins with it: the path comes first,
        // then the offset.
        EXPECT_EQ(message.rfind(path + " 的 MF4 数据在偏移 ", 0), 0u) << c.name << ": " << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << c.name << ": " << message;
    }
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// Everything a reading gave: the records, and its failure.
struct Reading {
    std::vector<LogMessage> messages;
    // Stays empty when the reading reached its end, so comparing two readings also compares
    // whether they failed.
    std::string failure;
    bool operator==(const Reading&) const = default;
};

Reading read_all(const std::string& path, unsigned workers) {
    Reading reading;
    try {
        Mf4Reader reader(path, workers);
        LogMessage message;
        while (reader.next(message)) reading.messages.push_back(message);
    } catch (const ValueError& error) {
        reading.failure = error.what();
    }
    return reading;
}

TEST(Mf4Reader, InflatingAheadChangesNoRecordAndNoFailure) {
    test::TempDir dir;
    std::vector<Mf4Frame> frames;
    // The channel cycles through three buses, giving 1000 frames per group. The data byte is the
    // counter cut to 8 bits, so frame 256 carries 0 again.
    for (int i = 0; i < 3000; ++i)
        frames.push_back({.time = i * 0.001,
                          .id = static_cast<std::uint32_t>(i % 7),
                          .channel = i % 3,
                          .dlc = 1,
                          .data = {static_cast<std::uint8_t>(i)}});
    Mf4Layout hl;
    hl.convention = Mf4Convention::bus_groups;
    hl.sorted = true;
    hl.storage = Mf4Storage::hl;  // three compressed blocks per data group
    std::vector<std::uint8_t> bytes = test::write_mf4(frames, hl);
    const std::string whole = write_file(dir, "whole.mf4", bytes);
    // Reading with no workers gives the reference. Its count is checked first, since equal but
    // incomplete readings would otherwise pass.
    const Reading serial = read_all(whole, 0);
    EXPECT_EQ(serial.messages.size(), frames.size());
    EXPECT_EQ(read_all(whole, 2), serial);
    EXPECT_EQ(read_all(whole, 8), serial);

    // A damaged second block fails at the same record either way.
    const std::uint64_t list = link_at(bytes, link_at(bytes, first_data_group(bytes), 2), 0);
    // Byte 60 lies twelve bytes into the packed data. The first block stays readable, so records
    // come out before the failure.
    bytes[link_at(bytes, list, 2) + 60] ^= 0xFF;
    const std::string damaged = write_file(dir, "damaged.mf4", bytes);
    const Reading failed = read_all(damaged, 0);
    EXPECT_NE(failed.failure.find("处压缩数据无法解压"), std::string::npos) << failed.failure;
    // Equality covers the records before the failure and its text, offset included, so a block
    // inflated early must not report its error early.
    EXPECT_EQ(read_all(damaged, 2), failed);
}

}  // namespace
}  // namespace tolvane
