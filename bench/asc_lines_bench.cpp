// Reading single ASC lines as the reader does, per line kind, and CAN FD lines by the full
// CAN FD line reader alone for comparison with the one-pass route.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// A line read as the reader reads it, into the frame, with a reused record of its groups.
struct ParsedLine {
    tolvane::ClassicAscLine groups;
    bool operator()(const std::string& line, tolvane::CanFrame& frame) {
        return tolvane::parse_asc_line(line, kPath, 1, frame, groups);
    }
};

void BM_ClassicLine(benchmark::State& state) { run(state, kClassicLines, ParsedLine{}); }
BENCHMARK(BM_ClassicLine);

void BM_CanFdLine(benchmark::State& state) { run(state, kCanFdLines, ParsedLine{}); }
BENCHMARK(BM_CanFdLine);

// The floor for classic lines: a scanner that knows the layout and checks nothing, reading the
// same fields (time, channel, identifier, direction, payload) into the same frame.
// Blanks: a few one at a time, the column padding eight at a time (no line ends in blanks here).
std::size_t skip(const std::string& s, std::size_t i) {
    for (int k = 0; k < 4; ++k, ++i)
        if (s[i] != ' ') return i;
    for (;; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, s.data() + i, std::min<std::size_t>(8, s.size() - i));
        if (const std::uint64_t other = word ^ 0x2020202020202020ULL) return i + (std::countr_zero(other) >> 3);
    }
}
// By table: payload digits are random, so a branch on digit or letter would be mispredicted.
constexpr auto kHexValues = [] {
    std::array<std::uint8_t, 256> values{};
    for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) values[c] = values[c - 32] = static_cast<std::uint8_t>(c - 'a' + 10);
    return values;
}();
int hex_value(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

bool read_classic_floor(const std::string& s, tolvane::CanFrame& frame) {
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
}

void BM_ClassicLineFloor(benchmark::State& state) { run(state, kClassicLines, read_classic_floor); }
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

// The lines of a real log (the file named by ASC_LINES_LOG, its first 4 MiB, which stay in the cache as the reader's
// buffer does), so that the branches see the log's own mix of identifiers, payload lengths and line kinds; the cases
// below skip when it is not set. `classic` keeps only the lines the classic scanner takes.
const std::vector<std::string>& log_lines(bool classic) {
    static const auto lines = [] {
        std::pair<std::vector<std::string>, std::vector<std::string>> all;
        const char* path = std::getenv("ASC_LINES_LOG");
        if (path == nullptr) return all;
        std::ifstream in(path);
        std::string line;
        std::size_t bytes = 0;
        tolvane::CanFrame frame;
        tolvane::ClassicAscLine groups;
        while (bytes < (4u << 20) && std::getline(in, line)) {
            bytes += line.size() + 1;
            if (tolvane::parse_classic_asc_line(line, kPath, 1, frame, groups)) all.second.push_back(line);
            all.first.push_back(std::move(line));
        }
        return all;
    }();
    return classic ? lines.second : lines.first;
}

template <typename Read>
void run_log(benchmark::State& state, bool classic, Read read) {
    const auto& lines = log_lines(classic);
    if (lines.empty()) {
        state.SkipWithError("ASC_LINES_LOG names no log");
        return;
    }
    run(state, lines, read);
}

void BM_LogLines(benchmark::State& state) { run_log(state, false, ParsedLine{}); }
BENCHMARK(BM_LogLines);

void BM_LogClassicLines(benchmark::State& state) { run_log(state, true, ParsedLine{}); }
BENCHMARK(BM_LogClassicLines);

void BM_LogClassicLinesFloor(benchmark::State& state) { run_log(state, true, read_classic_floor); }
BENCHMARK(BM_LogClassicLinesFloor);

}  // namespace
