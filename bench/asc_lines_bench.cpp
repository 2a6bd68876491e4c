// Reading single ASC lines as the reader does, per line kind, and CAN FD lines by the full
// CAN FD line reader alone for comparison with the one-pass route.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "log_readers/asc_reader.hpp"

namespace {

const std::string kPath = "bench.asc";

// Lines as the benchmark log generator writes them.
const std::vector<std::string> kClassicLines = {
    "   0.000180 1  1A0              Rx   d 8 64 7B 30 2C 97 9A D9 DD",
    "   0.000343 1  18FF0025x        Rx   d 8 57 F5 A8 50 4D 48 16 CB",
};
const std::vector<std::string> kCanFdLines = {
    "   0.003939 CANFD    2 Rx        1e8  Msg29          1 0 d 32 30 85 9F 0F 1C 4D C1 40 DD EC E6 E1 80 FF FB "
    "6F 00 50 F5 2C 78 59 39 29 D9 3C 48 46 73 23 56 73   130000  130",
    "   0.009165 CANFD    2 Rx        5aa                 1 0 b 20 8C 09 65 18 96 1A FA 5A 3E C7 86 A2 8C 9B 5E "
    "57 1F 20 6B 58   130000  130",
};

template <typename Read>
void run(benchmark::State& state, const std::vector<std::string>& lines, Read read) {
    tolvane::CanFrame frame;
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(lines[k], frame));
        k = (k + 1) % lines.size();
    }
    benchmark::DoNotOptimize(frame);
}

void BM_ClassicLine(benchmark::State& state) {
    tolvane::ClassicAscLine groups;
    run(state, kClassicLines, [&](const std::string& line, tolvane::CanFrame& frame) {
        return tolvane::parse_asc_line(line, kPath, 1, frame, groups);
    });
}
BENCHMARK(BM_ClassicLine);

void BM_CanFdLine(benchmark::State& state) {
    tolvane::ClassicAscLine groups;
    run(state, kCanFdLines, [&](const std::string& line, tolvane::CanFrame& frame) {
        return tolvane::parse_asc_line(line, kPath, 1, frame, groups);
    });
}
BENCHMARK(BM_CanFdLine);

// The floor for classic lines: a scanner that knows the layout and checks nothing, reading the
// same fields (time, channel, identifier, direction, payload) into the same frame.
std::size_t skip(const std::string& s, std::size_t i) {
    while (s[i] == ' ') ++i;
    return i;
}
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

void BM_ClassicLineFloor(benchmark::State& state) {
    run(state, kClassicLines, [](const std::string& s, tolvane::CanFrame& frame) {
        std::size_t i = skip(s, 0);
        std::uint64_t whole = 0, fraction = 0, scale = 1;
        while (s[i] != '.') whole = whole * 10 + static_cast<std::uint64_t>(s[i++] - '0');
        for (++i; s[i] != ' '; ++i, scale *= 10) fraction = fraction * 10 + static_cast<std::uint64_t>(s[i] - '0');
        frame.timestamp = static_cast<double>(whole * scale + fraction) / static_cast<double>(scale);
        i = skip(s, i);
        int channel = 0;
        while (s[i] != ' ') channel = channel * 10 + (s[i++] - '0');
        frame.channel = channel > 0 ? channel - 1 : 0;
        i = skip(s, i);
        std::uint32_t id = 0;
        while (s[i] != ' ' && s[i] != 'x') id = id << 4 | static_cast<std::uint32_t>(hex_value(s[i++]));
        frame.is_extended = s[i] == 'x';
        frame.can_id = id & 0x1FFFFFFF;
        i = skip(s, i + frame.is_extended);
        frame.is_rx = s[i] == 'R';
        i = skip(s, skip(s, i + 2) + 1);
        const std::size_t dlc = static_cast<std::size_t>(s[i] - '0');
        frame.data.resize(dlc);
        for (std::size_t k = 0; k < dlc; ++k) {
            i = skip(s, i + 1);
            frame.data[k] = static_cast<std::uint8_t>(hex_value(s[i]) << 4 | hex_value(s[i + 1]));
            ++i;
        }
        return true;
    });
}
BENCHMARK(BM_ClassicLineFloor);

// The route without the one-pass reader: classic scan, CAN FD prefix, then the full CAN FD reader.
void BM_CanFdLineFullReader(benchmark::State& state) {
    tolvane::ClassicAscLine groups;
    run(state, kCanFdLines, [&](const std::string& line, tolvane::CanFrame& frame) {
        if (tolvane::parse_classic_asc_line(line, kPath, 1, frame, groups)) return true;
        return tolvane::match_can_fd_asc_prefix(line) && tolvane::parse_can_fd_asc_line(line, kPath, 1, frame);
    });
}
BENCHMARK(BM_CanFdLineFullReader);

}  // namespace
