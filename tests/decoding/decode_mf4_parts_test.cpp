// Decoding an MF4 log part by part on workers gives what decoding it frame by frame on one
// thread gives: the same samples, notes and failure, whatever the parts' size and the count
// of threads, and whatever the parts cut (records, compressed blocks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "common/errors.hpp"
#include "decoding/decode_mf4.hpp"
#include "mf4_writer.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::Mf4Convention;
using test::Mf4Frame;
using test::Mf4FrameKind;
using test::Mf4Layout;
using test::Mf4Storage;

// Each signal is the first two payload bytes, low byte first, which is where frames() puts its
// counter. The message identity includes is_extended, so X is found in extended frames only.
SignalDefinitions signals() {
    SignalDefinitions list;
    for (const auto& [id, name, extended] :
         {std::tuple{0x100u, "A", false}, std::tuple{0x101u, "B", false}, std::tuple{0x1ABCDEu, "X", true}}) {
        SignalDefinition s;
        s.message_id = id;
        s.is_extended = extended;
        s.message_name = std::string("M") + name;
        s.name = name;
        s.start_bit = 0;
        s.length = 16;
        s.byte_order = ByteOrder::little;
        list.push_back(s);
    }
    return list;
}

// Two buses, classic, extended and CAN FD frames, a remote and an error frame now and then;
// equal times across buses, which the merge must order as the reader does.
std::vector<Mf4Frame> frames(int count) {
    std::vector<Mf4Frame> list;
    for (int i = 0; i < count; ++i) {
        // Rounding i down to an even number gives neighbours on the two channels the same time:
        // frames 4 and 5 are both at 0.02 s. The id 0x102 from i % 3 == 2 is not among the
        // selected messages.
        Mf4Frame f{.time = static_cast<double>(i - i % 2) * 0.005,
                   .id = static_cast<std::uint32_t>(0x100 + i % 3),
                   .channel = i % 2,
                   .dlc = 2};
        // The frame's index is its value, so a lost, doubled or misplaced frame shows in the
        // samples: 300 is stored as 0x2C, 0x01.
        f.data = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        if (i % 7 == 3) f.id = 0x1ABCDE, f.extended = true;
        // DLC 9 stands for 12 bytes in CAN FD. The resize adds bytes behind the first two, so the
        // signal still reads the index.
        if (i % 11 == 5) f.fd = true, f.dlc = 9, f.data.resize(12, 0x5A);
        if (i % 97 == 13) f.kind = Mf4FrameKind::remote;
        // Comes last on purpose: an index that meets several conditions ends as an error frame
        // with no data.
        if (i % 89 == 17) f.kind = Mf4FrameKind::error, f.data.clear(), f.dlc = 0;
        list.push_back(f);
    }
    return list;
}

Mf4Layout layout(Mf4Convention convention, bool sorted, Mf4Storage storage) {
    Mf4Layout l;
    l.convention = convention;
    l.sorted = sorted;
    l.storage = storage;
    return l;
}

// Everything that two decodes are compared by. An empty failure means that the decode returned
// normally.
struct Decoded {
    SampleSeries samples;
    ReadNotes notes;
    std::string failure;
    std::vector<double> progress;
};

// Runs one decode with notes and progress collected in the result. The options point into the
// local result, so the decode must be done with them when it returns.
template <typename Decode>
Decoded decoded(Decode decode) {
    Decoded result;
    // The start leaves out roughly the first hundred frames, at 0.005 s each. The end lies behind
    // the last frame of the lists used here, 7.49 s for 1500 frames.
    DecodeOptions options{.time_start = 0.5, .time_end = 14.0};
    options.notes = &result.notes;
    options.progress_callback = [&result](double fraction) { result.progress.push_back(fraction); };
    try {
        result.samples = decode(options);
    } catch (const Error& error) {
        result.failure = error.what();
    }
    return result;
}

// Decodes the file once with decode_mf4 as the reference, then in parts for each pairing of part
// size and thread count. With expect_samples false the reference may fail, and the parts must then
// fail with the same message.
void expect_same(const std::string& path, const std::string& name, bool expect_samples = true) {
    const SignalDefinitions selected = signals();
    const Decoded serial = decoded([&](const DecodeOptions& o) { return decode_mf4(path, selected, o, 0); });
    // Without this check a layout that no decode can read would pass, as two equal failures.
    if (expect_samples) {
        EXPECT_TRUE(serial.failure.empty()) << name << ": " << serial.failure;
        EXPECT_FALSE(serial.samples.all_empty()) << name;
    }
    // Five bytes are fewer than the 8-byte time of a record, so such parts cut inside single
    // fields; the larger sizes hold one or many records and cut at other places.
    for (const std::uint64_t part_bytes : {5u, 23u, 100u, 4096u, 1u << 20})
        for (const unsigned threads : {0u, 1u, 3u}) {
            SCOPED_TRACE(name + ", parts of " + std::to_string(part_bytes) + ", " + std::to_string(threads) +
                         " threads");
            const Decoded parts = decoded(
                [&](const DecodeOptions& o) { return decode_mf4_in_parts(path, selected, o, threads, part_bytes); });
            EXPECT_EQ(parts.failure, serial.failure);
            EXPECT_TRUE(parts.samples == serial.samples);
            // The notes must agree too: a last record that was cut, or a group that was skipped,
            // is reported once for the file and not by whichever part met it.
            EXPECT_EQ(parts.notes.cut_last_record, serial.notes.cut_last_record);
            EXPECT_EQ(parts.notes.skipped_groups, serial.notes.skipped_groups);
            // Progress only goes forward, also when the parts give way to the frame-by-frame read.
            EXPECT_TRUE(std::is_sorted(parts.progress.begin(), parts.progress.end()));
            // is_sorted lets equal neighbours pass, so this rules out a repeated report; together
            // they demand strictly rising progress.
            EXPECT_EQ(std::adjacent_find(parts.progress.begin(), parts.progress.end()), parts.progress.end());
            // A failed decode may stop at any fraction, so only a successful one has to end at
            // 1.0.
            if (parts.failure.empty()) {
                ASSERT_FALSE(parts.progress.empty());
                EXPECT_EQ(parts.progress.back(), 1.0);
            }
        }
}

// Covers layouts that can be split as well as those named as read frame by frame; both go through
// the same comparison, so the caller sees no difference between them.
TEST(DecodeMf4Parts, GiveTheSamplesOfOneThreadInEveryLayout) {
    test::TempDir dir;
    using C = Mf4Convention;
    using S = Mf4Storage;
    struct Case {
        const char* name;
        Mf4Layout layout;
    };
    std::vector<Case> cases = {
        {"groups per bus, sorted, DT", layout(C::bus_groups, true, S::dt)},
        {"groups per bus, sorted, DZ", layout(C::bus_groups, true, S::dz)},
        {"groups per bus, sorted, transposed DZ", layout(C::bus_groups, true, S::dz_transposed)},
        {"groups per bus, sorted, DL", layout(C::bus_groups, true, S::dl)},
        {"groups per bus, sorted, HL", layout(C::bus_groups, true, S::hl)},
        {"frame groups, sorted, HL", layout(C::frame_groups, true, S::hl)},
        {"frame groups, unsorted (read frame by frame)", layout(C::frame_groups, false, S::dt)},
        {"groups per bus, unsorted (read frame by frame)", layout(C::bus_groups, false, S::dz)},
    };
    Mf4Layout small_blocks = layout(C::bus_groups, true, S::hl);
    small_blocks.piece_bytes = 40;  // records cut at every block's end
    cases.push_back({"groups per bus, HL of 40-byte blocks", small_blocks});
    Mf4Layout wide_ids = layout(C::frame_groups, true, S::dl);
    // The record id in front of each record shifts all the fields behind it, so splitting has to
    // count its size when it looks for record boundaries.
    wide_ids.record_id_size = 8;
    cases.push_back({"frame groups, sorted, 8-byte record ids", wide_ids});
    Mf4Layout unfinished = layout(C::bus_groups, true, S::dt);
    // In an unfinalized file a cut last record is tolerated and noted, so this case must give
    // samples. The same kind of cut in a finalized file is a failure, as FailAsOneThreadFails
    // checks.
    unfinished.finalized = false;
    unfinished.cut_last_record = true;
    cases.push_back({"unfinalized with a cut last record", unfinished});
    Mf4Layout nanoseconds = layout(C::bus_groups, true, S::dz);
    // The stored time is an integer here and becomes seconds only through its conversion, which
    // each part has to apply in the same way.
    nanoseconds.time_in_nanoseconds = true;
    cases.push_back({"integer master through a linear conversion", nanoseconds});
    Mf4Layout vlsd = layout(C::bus_groups, true, S::dt);
    vlsd.payload = test::Mf4Payload::vlsd_group;
    cases.push_back({"variable-length group (read frame by frame)", vlsd});
    Mf4Layout signal_data = layout(C::bus_groups, true, S::dz);
    signal_data.payload = test::Mf4Payload::signal_data;
    cases.push_back({"signal data (read frame by frame)", signal_data});
    const std::vector<Mf4Frame> list = frames(1500);
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = test::write_mf4(list, c.layout);
        // Each case overwrites the same file, which works because expect_same has finished its
        // decodes by then.
        expect_same(dir.write("p.mf4", std::string(bytes.begin(), bytes.end())), c.name);
    }
}

// The time order within a bus is broken here, so a merge that relies on sorted input gives another
// order than the reader's.
TEST(DecodeMf4Parts, FramesOutOfTimeOrderAreMergedAsTheReaderDoes) {
    test::TempDir dir;
    std::vector<Mf4Frame> list = frames(1200);
    // A frame of no selected message goes back in time on one bus: the reader's merge then
    // differs from a merge of the selected samples by time.
    list[601].time = 0.2;
    // An id that signals() does not list: the frame yields no sample but still takes part in the
    // reader's merge, moved from 3.0 s back to 0.2 s.
    list[601].id = 0x555;
    // The opposite case, a selected frame of the other bus moved from 1.5 s to behind all the
    // rest, which end at 5.99 s.
    list[300].time = 9.0;
    const std::vector<std::uint8_t> bytes =
        test::write_mf4(list, layout(Mf4Convention::bus_groups, true, Mf4Storage::dz));
    expect_same(dir.write("o.mf4", std::string(bytes.begin(), bytes.end())), "out of order");
}

// Damage must surface as the same error text whichever part meets it first, and not as shorter
// samples.
TEST(DecodeMf4Parts, FailAsOneThreadFails) {
    test::TempDir dir;
    const std::vector<Mf4Frame> list = frames(800);
    const Mf4Layout sorted = layout(Mf4Convention::bus_groups, true, Mf4Storage::dt);
    const Mf4Layout compressed = layout(Mf4Convention::bus_groups, true, Mf4Storage::hl);
    struct Case {
        const char* name;
        Mf4Layout layout;
        // A plain function pointer is enough because the lambdas capture nothing; each changes the
        // file's bytes in place before they are written.
        void (*damage)(std::vector<std::uint8_t>& bytes);
    };
    const Case cases[] = {
        {"a finalized file cut in its last record", sorted, [](auto& b) { b.erase(b.end() - 5, b.end()); }},
        {"a time that is no number in the middle", sorted,
         [](auto& b) {
             const std::uint8_t tag[] = {'#', '#', 'D', 'T'};
             const auto at = std::search(b.begin(), b.end(), std::begin(tag), std::end(tag)) - b.begin();
             const double nan = std::numeric_limits<double>::quiet_NaN();
             // The 24 bytes skipped are the block header, and the data behind it opens with the
             // first record's time as a double.
             std::memcpy(&b[static_cast<std::size_t>(at) + 24], &nan, 8);  // sorted: no record id
         }},
        {"damaged compressed data", compressed,
         [](auto& b) {
             const std::uint8_t tag[] = {'#', '#', 'D', 'Z'};
             const auto at = std::search(b.begin(), b.end(), std::begin(tag), std::end(tag)) - b.begin();
             // A DZ block has 24 bytes of header and 24 of its own fields, so offset 60 is 12
             // bytes into the compressed stream. Flipping all bits makes sure the byte changes.
             b[static_cast<std::size_t>(at) + 60] ^= 0xFF;
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = test::write_mf4(list, c.layout);
        c.damage(bytes);
        const std::string path = dir.write("bad.mf4", std::string(bytes.begin(), bytes.end()));
        expect_same(path, c.name, false);
        // expect_same only proves that the decodes agree, and they would also agree on success.
        // Decoding once more shows that the damage is really noticed.
        const Decoded serial = decoded([&](const DecodeOptions& o) { return decode_mf4(path, signals(), o, 0); });
        EXPECT_FALSE(serial.failure.empty()) << c.name;
    }
}

}  // namespace
}  // namespace tolvane
