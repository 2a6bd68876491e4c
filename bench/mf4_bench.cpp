// MF4 against BLF on the same frames: reading every frame, and decoding four signals, on one
// thread and on every core. The frames are the generated benchmark's kind (20 messages of 8 bytes on two
// buses); the MF4 files come from the test support's writer in two common layouts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/replacing_file.hpp"
#include "decoding/decode_blf.hpp"
#include "decoding/decode_mf4.hpp"
#include "decoding/decoder.hpp"
#include "log_readers/blf_reader.hpp"
#include "log_readers/blf_writer.hpp"
#include "log_readers/mf4_reader.hpp"
#include "mf4_writer.hpp"

namespace {

// Each format is measured on one shared frame list, so the numbers can be set side by side. The
// `Files` constructor writes that list to three files in /tmp while the program's globals are
// initialised, and its destructor removes them at exit. The read benchmarks open a file anew in
// each iteration and pull messages until `next` returns false; the decode benchmarks pass the path
// and the shared `selection()` to the library. `per_frame` then turns iterations into frames,
// which gives a rate per frame for whole-file runs.
constexpr int kFrames = 400'000;

std::string scratch(const char* name) { return "/tmp/tolvane_mf4_bench_" + std::string(name); }

// Identifiers repeat every 20 frames and buses every 2, and since 20 is even, an identifier stays
// on one bus. Frame 23 gets time 0.0023, identifier 0x103, channel 1 and a first byte of 23 * 7 =
// 161.
std::vector<tolvane::test::Mf4Frame> frames() {
    std::vector<tolvane::test::Mf4Frame> list;
    list.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        tolvane::test::Mf4Frame f;
        f.time = i * 0.0001;
        f.id = static_cast<std::uint32_t>(0x100 + i % 20);
        f.channel = i % 2;
        f.dlc = 8;
        // The cast keeps the low 8 bits: frame 40 starts with 280, stored as 24.
        for (int b = 0; b < 8; ++b) f.data.push_back(static_cast<std::uint8_t>(i * 7 + b));
        list.push_back(std::move(f));
    }
    return list;
}

// The files, written once: the BLF, an unsorted MF4 with plain data blocks and a sorted one
// with compressed blocks and groups per bus.
struct Files {
    std::string blf = scratch("frames.blf");
    std::string mf4_plain = scratch("plain.mf4");
    std::string mf4_compressed = scratch("compressed.mf4");

    Files() {
        const auto list = frames();
        {
            // The block closes the writer and its output before the MF4 files are written.
            // `finish` must come before `commit`, so that what it still writes is part of the
            // committed file.
            tolvane::ReplacingFile output(blf, "wb");
            tolvane::BlfWriter writer(output, {.compression_level = 6});
            // Only the BLF times are shifted, by 1.7e9 s: frame 10,000 is stamped 1.7e9 + 1.0
            // there, while the MF4 writer gets the list's own 1.0.
            for (const auto& f : list)
                writer.write(tolvane::make_log_message(1.7e9 + f.time, f.id, false, false, true, false, false,
                                                       f.channel, f.data));
            writer.finish();
            output.commit();
        }
        tolvane::test::write_mf4_file(mf4_plain, list, {});
        tolvane::test::Mf4Layout compressed;
        compressed.convention = tolvane::test::Mf4Convention::bus_groups;
        compressed.sorted = true;
        compressed.storage = tolvane::test::Mf4Storage::hl;
        compressed.piece_bytes = 256 * 1024;  // blocks of a size loggers write, not three per group
        tolvane::test::write_mf4_file(mf4_compressed, list, compressed);
    }
    // The results of `std::remove` are ignored, so a file that is already gone does no harm at
    // exit.
    ~Files() {
        std::remove(blf.c_str());
        std::remove(mf4_plain.c_str());
        std::remove(mf4_compressed.c_str());
    }
};

// The local static is built by the first call, which is the initialiser of `written_files` below;
// later calls only return the reference.
const Files& files() {
    static const Files written;
    return written;
}
// Written before the first benchmark runs, so that none of them counts the writing.
const Files& written_files = files();

// The identifiers are 0x100, 0x105, 0x10A and 0x10F, each carried by one frame in 20. So 80,000 of
// the 400,000 frames hold a selected signal and the rest must be passed over.
const tolvane::SignalDefinitions& selection() {
    static const tolvane::SignalDefinitions signals = [] {
        tolvane::SignalDefinitions list;
        for (int i = 0; i < 4; ++i) {
            tolvane::SignalDefinition s;
            s.message_id = static_cast<std::uint32_t>(0x100 + i * 5);
            s.message_name = "M" + std::to_string(i);
            s.name = "S";
            // The last signal starts at bit 24 and ends at bit 39, well inside the 8 bytes of a
            // frame.
            s.start_bit = 8 * i;
            s.length = 16;
            s.byte_order = tolvane::ByteOrder::little;
            list.push_back(s);
        }
        return list;
    }();
    return signals;
}

// Called after the timing loop, when the iteration count is final. The cast comes before the
// product because 6,000 iterations would already exceed 32 bits.
void per_frame(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}

void BM_ReadBlf(benchmark::State& state) {
    for (auto _ : state) {
        // The reader is built inside the loop, so opening the file is part of the measured time.
        tolvane::BlfReader reader(files().blf, 0);
        tolvane::LogMessage message;
        std::int64_t count = 0;
        while (reader.next(message)) ++count;
        benchmark::DoNotOptimize(count);
    }
    per_frame(state);
}

void read_mf4(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        tolvane::Mf4Reader reader(path, 0);
        tolvane::LogMessage message;
        std::int64_t count = 0;
        while (reader.next(message)) ++count;
        benchmark::DoNotOptimize(count);
    }
    per_frame(state);
}
void BM_ReadMf4Plain(benchmark::State& state) { read_mf4(state, files().mf4_plain); }
void BM_ReadMf4Compressed(benchmark::State& state) { read_mf4(state, files().mf4_compressed); }

// The trailing 0 keeps the decoding on one thread; the variant below leaves it out and takes the
// default, which uses every core.
void BM_DecodeBlf(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tolvane::decode_blf(files().blf, selection(), {}, 0));
    per_frame(state);
}
void BM_DecodeBlfEveryCore(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tolvane::decode_blf(files().blf, selection(), {}));
    per_frame(state);
}

void decode_mf4(benchmark::State& state, const std::string& path) {
    for (auto _ : state) benchmark::DoNotOptimize(tolvane::decode_mf4(path, selection(), {}, 0));
    per_frame(state);
}
void BM_DecodeMf4Plain(benchmark::State& state) { decode_mf4(state, files().mf4_plain); }
void BM_DecodeMf4Compressed(benchmark::State& state) { decode_mf4(state, files().mf4_compressed); }
// This one goes through `decode_log` instead of `decode_mf4`, so its time includes that function's
// own work.
void BM_DecodeMf4CompressedEveryCore(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tolvane::decode_log(files().mf4_compressed, selection(), {}));
    per_frame(state);
}

}  // namespace

BENCHMARK(BM_ReadBlf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMf4Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMf4Compressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBlf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMf4Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMf4Compressed)->Unit(benchmark::kMillisecond);
// With work spread over other threads, the CPU time of the main thread says little, so the runs on
// every core are measured by wall clock.
BENCHMARK(BM_DecodeBlfEveryCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeMf4CompressedEveryCore)->Unit(benchmark::kMillisecond)->UseRealTime();
