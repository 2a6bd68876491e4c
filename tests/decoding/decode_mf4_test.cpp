// The fused MF4 decode gives what decoding the MF4 reader's frames gives.
#include "decoding/decode_mf4.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_readers/mf4_frames.hpp"
#include "mf4_writer.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

// Selects two of the three ids that the frames below use, so every third frame belongs to no
// selected message.
SignalDefinitions signals() {
    SignalDefinitions list;
    for (const auto& [id, name] : {std::pair{0x100u, "A"}, std::pair{0x101u, "B"}}) {
        SignalDefinition s;
        s.message_id = id;
        s.message_name = "M";
        s.name = name;
        s.start_bit = 0;
        s.length = 16;
        s.byte_order = ByteOrder::little;
        list.push_back(s);
    }
    return list;
}

// Decodes one file twice, once with decode_mf4 and once by passing the frames of parse_mf4 to
// decode_frames, and compares what both give.
TEST(DecodeMf4, GivesTheSamplesProgressAndNotesOfItsFrames) {
    test::TempDir dir;
    std::vector<test::Mf4Frame> frames;
    for (int i = 0; i < 3000; ++i) {
        test::Mf4Frame f{.time = i * 0.01, .id = static_cast<std::uint32_t>(0x100 + i % 3), .channel = i % 2, .dlc = 2};
        f.data = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        // Remote frames fall on selected ids too, such as 0x101 at i = 7, so both ways must treat
        // them alike.
        if (i % 500 == 7) f.kind = test::Mf4FrameKind::remote;
        frames.push_back(f);
    }
    test::Mf4Layout layout;
    layout.convention = test::Mf4Convention::bus_groups;
    layout.sorted = true;
    // Unfinalized and cut in its last record: the file stays readable, and the cut has to appear
    // in the notes.
    layout.finalized = false;
    layout.cut_last_record = true;
    const std::vector<std::uint8_t> bytes = test::write_mf4(frames, layout);
    const std::string path = dir.write("d.mf4", std::string(bytes.begin(), bytes.end()));
    const SignalDefinitions selected = signals();
    // Once with both channels and once with channel 1 alone, so the channel filter is compared as
    // well.
    for (const std::optional<int> channel : {std::optional<int>{}, std::optional<int>{1}}) {
        std::vector<double> fused_progress, frame_progress;
        ReadNotes fused_notes, frame_notes;
        // The frames run from 0 to 29.99 s, so the window cuts at both ends.
        DecodeOptions options{.time_start = 1.0, .time_end = 25.0, .channel = channel};
        options.progress_callback = [&](double f) { fused_progress.push_back(f); };
        options.notes = &fused_notes;
        const SampleSeries fused = decode_mf4(path, selected, options);
        // Replaces the callback before parse_mf4 takes it, so that the second run's reports go
        // into a list of their own.
        options.progress_callback = [&](double f) { frame_progress.push_back(f); };
        FrameSourcePtr source = parse_mf4(path, options.progress_callback);
        const SampleSeries expected = decode_frames(*source, selected, options);
        // Taken only after decode_frames has read the source, when the end of the file has been
        // met.
        frame_notes = source->notes();
        EXPECT_EQ(fused, expected);
        EXPECT_FALSE(fused.all_empty());
        EXPECT_EQ(fused_progress, frame_progress);
        // Equality alone would hold if both sides had missed the cut, so one side is checked for
        // it.
        EXPECT_TRUE(fused_notes.cut_last_record);
        EXPECT_EQ(fused_notes.cut_last_record, frame_notes.cut_last_record);
    }
}

}  // namespace
}  // namespace tolvane
