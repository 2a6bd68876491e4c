// A BLF log decoded with its containers parsed and decoded on worker threads must give what
// decoding every record on the reading thread gives: the same samples, the same progress
// reports, and the same failure (the earliest in file order, with its message).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/replacing_file.hpp"
#include "decoding/decode_blf.hpp"
#include "log_readers/blf_writer.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::TempDir;

// Each signal is one whole byte, so start_bit / 8 is the payload byte it reads: 56 reads byte 7
// and needs 8 bytes, 80 reads byte 10 and needs 11. A multiplex value ties the signal to frames
// whose multiplexer holds that number.
SignalDefinition byte_signal(std::uint32_t id, std::string message, std::string name, int start_bit,
                             std::optional<std::int64_t> multiplex = std::nullopt, bool is_multiplexer = false) {
    SignalDefinition s;
    s.message_id = id;
    s.message_name = std::move(message);
    s.name = std::move(name);
    s.start_bit = start_bit;
    s.length = 8;
    s.byte_order = ByteOrder::little;
    s.multiplex_value = multiplex;
    s.is_multiplexer = is_multiplexer;
    return s;
}

// What one decode gave, in a form in which two runs can be compared. After a failure samples stays
// default-constructed, while progress keeps the reports made before it.
struct Decoded {
    SampleSeries samples;
    std::vector<double> progress;
    std::optional<std::string> failure;
};

// Takes the options by value: the callback set here refers to a local of this call and must not
// end up in the options that the cases share.
Decoded decode_with(const std::string& path, const SignalDefinitions& selected, DecodeOptions options,
                    unsigned workers) {
    Decoded decoded;
    options.progress_callback = [&](double fraction) { decoded.progress.push_back(fraction); };
    try {
        decoded.samples = decode_blf(path, selected, options, workers);
    } catch (const Error& error) {
        decoded.failure = error.what();
    }
    return decoded;
}

// 60,000 records in containers of 4 KiB: classic and CAN FD frames of four messages on two
// channels, error and remote frames now and then; `short_at` gets a one-byte payload.
std::string write_log(const TempDir& dir, const std::string& name, std::optional<int> short_at = std::nullopt,
                      int compression_level = 6, std::size_t container_size = 4096) {
    std::string path = dir.file(name);
    BlfWriterOptions options;
    options.container_size = container_size;
    options.compression_level = compression_level;
    ReplacingFile output(path);
    BlfWriter writer(output, options);
    const double t0 = 1700000000.125;
    for (int i = 0; i < 60000; ++i) {
        const double t = t0 + i * 0.001;
        // Every fifth record has 12 bytes, a CAN FD length; the others have the 8 of a full
        // classic frame.
        std::vector<std::uint8_t> data(i % 5 == 0 ? 12 : 8);
        for (std::size_t b = 0; b < data.size(); ++b) data[b] = static_cast<std::uint8_t>(i * 7 + b);
        // Byte 0 is the Mode of message A and runs through 0, 1, 2: One is present at 1, Two at 2
        // and neither at 0.
        data[0] = static_cast<std::uint8_t>(i % 3);
        // The cut comes after byte 0 is set, so a short frame of A keeps its Mode. Record 40000
        // has id 0x100 and Mode 1, and One in byte 1 is then out of reach; record 51234 has id
        // 0x102, whose High needs byte 7.
        if (short_at && i == *short_at) data.resize(1);
        // With i % 4 in the id and i % 2 as the channel, 0x100 and 0x102 occur on channel 0 only,
        // 0x101 and 0x103 on channel 1 only.
        LogMessage m = make_log_message(t, 0x100 + i % 4, i % 7 == 0, i % 5 == 0, true, false, false, i % 2, data);
        if (i % 97 == 0) m.is_error_frame = true;
        if (i % 89 == 0) m.is_remote_frame = true;
        writer.write(m);
    }
    writer.finish();
    output.commit();
    return path;
}

const SignalDefinitions kDefinitions = {
    byte_signal(0x100, "A", "Mode", 0, std::nullopt, true),
    byte_signal(0x100, "A", "One", 8, 1),
    byte_signal(0x100, "A", "Two", 16, 2),
    byte_signal(0x101, "B", "Low", 8),
    byte_signal(0x102, "C", "High", 56),
    byte_signal(0x103, "D", "Fd", 80),
};
// Mode is not selected, so One and Two depend on finding it in the full definitions that the
// options point to. Fd is not selected either, because the classic frames of D are too short for
// it.
const SignalDefinitions kSelected = {kDefinitions[1], kDefinitions[2], kDefinitions[3], kDefinitions[4]};

TEST(DecodeBlfWorkers, SameSamplesProgressAndFailuresForAnyWorkerCount) {
    TempDir dir;
    const std::string whole = write_log(dir, "whole.blf");
    const std::string stored = write_log(dir, "stored.blf", std::nullopt, 0);
    const std::string short_late = write_log(dir, "short.blf", 51234);
    // Workers take containers in runs by bytes: many tiny ones make one run.
    const std::string tiny = write_log(dir, "tiny.blf", std::nullopt, 6, 16);
    const std::string small = write_log(dir, "small.blf", 40000, 6, 1000);
    std::ifstream in(test::utf8_path(whole), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string truncated = dir.write("truncated.blf", bytes.substr(0, bytes.size() * 3 / 4));
    std::string corrupt_bytes = bytes;
    // XOR with a nonzero value is sure to change each of the 64 bytes. At two thirds of the file,
    // many intact containers come before the damage.
    for (std::size_t i = bytes.size() * 2 / 3; i < bytes.size() * 2 / 3 + 64; ++i) corrupt_bytes[i] ^= 0x5A;
    const std::string corrupt = dir.write("corrupt.blf", corrupt_bytes);

    DecodeOptions all;
    all.definitions = &kDefinitions;
    DecodeOptions window = all;
    // The window counts from the start of the log, which spans just under 60 s, so it cuts at both
    // ends. On channel 1 only Low has frames among the selected signals.
    window.time_start = 10.0;
    window.time_end = 40.0;
    window.channel = 1;
    const SignalDefinitions too_short = {kDefinitions[5]};  // 11 bytes: the first classic frame of D fails
    DecodeOptions left_out = all;
    left_out.skip_short_frames = true;
    // The cases hold references to the selections and options, so those must be named objects that
    // outlive the table, not temporaries.
    const struct {
        const char* name;
        std::string path;
        const SignalDefinitions& selected;
        const DecodeOptions& options;
        bool fails;
    } cases[] = {
        {"whole", whole, kSelected, all, false},
        {"stored containers", stored, kSelected, all, false},
        {"tiny containers", tiny, kSelected, all, false},
        {"small containers, short payload late", small, kSelected, all, true},
        {"channel and time window", whole, kSelected, window, false},
        {"short payload late", short_late, kSelected, all, true},
        {"payload short in the first container", whole, too_short, all, true},
        {"short payload late, left out", short_late, kSelected, left_out, false},
        {"short payloads from the first container, left out", whole, too_short, left_out, false},
        {"truncated", truncated, kSelected, all, true},
        {"corrupt container", corrupt, kSelected, all, true},
    };
    for (const auto& c : cases) {
        // Zero workers gives the reference that the other counts are held against.
        const Decoded one = decode_with(c.path, c.selected, c.options, 0);
        EXPECT_EQ(one.failure.has_value(), c.fails) << c.name;
        if (!c.fails) {
            std::size_t samples = 0, skipped = 0;
            for (std::size_t i = 0; i < one.samples.size(); ++i) {
                samples += one.samples.entries()[i].second.size();
                skipped += one.samples.left_out(i);
            }
            // Guards against an empty comparison: equal results prove little if the reference
            // decoded next to nothing or reported progress only once or twice.
            EXPECT_GT(samples + skipped, 1000u) << c.name;
            EXPECT_EQ(skipped > 0, c.options.skip_short_frames) << c.name;
            EXPECT_GT(one.progress.size(), 20u) << c.name;
            EXPECT_EQ(one.progress.back(), 1.0) << c.name;
        }
        // One worker, a few, and more than are likely to be busy at once, so that containers can
        // finish in different orders.
        for (const unsigned workers : {1u, 3u, 8u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << workers << " workers");
            const Decoded many = decode_with(c.path, c.selected, c.options, workers);
            // Compares optional messages: both runs must succeed, or both must fail with the same
            // text.
            EXPECT_EQ(many.failure, one.failure);
            EXPECT_EQ(many.progress, one.progress);
            EXPECT_TRUE(many.samples == one.samples);
        }
    }
}

// Error frames carry no signal values, so nothing is decoded, yet each selected signal must still
// have its entry in the result.
TEST(DecodeBlfWorkers, LogWithoutDataRecordsGivesEveryKeyEmpty) {
    TempDir dir;
    const std::string path = dir.file("errors.blf");
    {
        // The inner scope ends the writer and the output before the path is opened for decoding.
        ReplacingFile output(path);
        BlfWriter writer(output, BlfWriterOptions{6, 4096});
        for (int i = 0; i < 5000; ++i) {
            LogMessage m = make_log_message(i * 0.01, 0x100, false, false, true, false, false, 0, {});
            m.is_error_frame = true;
            writer.write(m);
        }
        writer.finish();
        output.commit();
    }
    for (const unsigned workers : {0u, 4u}) {
        const Decoded decoded = decode_with(path, kSelected, DecodeOptions{}, workers);
        EXPECT_FALSE(decoded.failure);
        // One entry for each of the four signals in kSelected, present although no frame filled
        // it.
        EXPECT_EQ(decoded.samples.size(), 4u);
        EXPECT_TRUE(decoded.samples.all_empty());
    }
}

}  // namespace
}  // namespace tolvane
