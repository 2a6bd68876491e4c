// Any bytes as an ASC log: the reader yields frames or raises one of the program's errors;
// every line also goes through the CAN FD line reader, the classic-line scanner and the
// CAN FD prefix check must agree with their patterns, and the reader's line parse (with its
// one-pass CAN FD reader) must give what the patterns and the full line readers give; decoded
// on several threads in small parts it must give the streaming decode's samples, or its failure.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/regex.hpp"
#include "common/text_lines.hpp"
#include "decoding/decoder.hpp"
#include "log_readers/asc_reader.hpp"

namespace {

void check_scanner_against_pattern(std::string_view line) {
    static const tolvane::Regex pattern(tolvane::kAscFramePattern, tolvane::Regex::caseless);
    static tolvane::Regex::Match match(pattern);
    tolvane::ClassicAscLine groups;
    const bool scanned = tolvane::match_classic_asc_line(line, groups);
    if (scanned != pattern.search(line, match)) __builtin_trap();
    if (scanned && (groups.timestamp != match.group("timestamp") || groups.channel != match.group("channel") ||
                    groups.can_id != match.group("can_id") || groups.direction != match.group("direction") ||
                    groups.dlc != match.group("dlc") || groups.data != match.group("data")))
        __builtin_trap();
}

void check_can_fd_prefix_against_pattern(std::string_view line) {
    static const tolvane::Regex pattern(tolvane::kCanFdFramePattern, tolvane::Regex::caseless);
    if (tolvane::match_can_fd_asc_prefix(line) != pattern.search(line)) __builtin_trap();
}

struct LineOutcome {
    bool is_frame = false;
    tolvane::CanFrame frame;
    std::string failure;
    bool operator==(const LineOutcome&) const = default;
};

template <typename Read>
LineOutcome line_outcome(Read read) {
    LineOutcome o;
    try {
        o.is_frame = read(o.frame);
    } catch (const tolvane::Error& error) {
        o.failure = error.what();
    }
    if (!o.is_frame) o.frame = tolvane::CanFrame{};
    return o;
}

void check_line_parse_against_full_route(std::string_view line, const std::string& path) {
    static const tolvane::Regex classic(tolvane::kAscFramePattern, tolvane::Regex::caseless);
    static const tolvane::Regex can_fd(tolvane::kCanFdFramePattern, tolvane::Regex::caseless);
    tolvane::ClassicAscLine groups;
    const LineOutcome read =
        line_outcome([&](tolvane::CanFrame& frame) { return tolvane::parse_asc_line(line, path, 1, frame, groups); });
    const LineOutcome full = line_outcome([&](tolvane::CanFrame& frame) {
        if (classic.search(line)) return tolvane::parse_classic_asc_line(line, path, 1, frame);
        return can_fd.search(line) && tolvane::parse_can_fd_asc_line(line, path, 1, frame);
    });
    if (!(read == full)) __builtin_trap();
    tolvane::CanFrame fast;
    fast.data = {0xEE};
    if (tolvane::read_plain_can_fd_asc_line(line, fast)) {
        const LineOutcome by_fd_reader = line_outcome(
            [&](tolvane::CanFrame& frame) { return tolvane::parse_can_fd_asc_line(line, path, 1, frame); });
        if (!(by_fd_reader == LineOutcome{true, fast, ""})) __builtin_trap();
    }
}

// Signals of the identifiers the seed logs use, Intel and Motorola, one multiplexed.
const tolvane::SignalDefinitions& fuzz_signals() {
    static const tolvane::SignalDefinitions signals{
        {0x123, false, "A", "Low", 0, 8, tolvane::ByteOrder::little, false, 1.0, 0.0},
        {0x123, false, "A", "Wide", 4, 12, tolvane::ByteOrder::big, true, 1.0, 0.0},
        {0x100, false, "B", "Mode", 0, 2, tolvane::ByteOrder::little, false, 1.0, 0.0, std::nullopt, true},
        {0x100, false, "B", "Muxed", 8, 16, tolvane::ByteOrder::little, false, 1.0, 0.0, 1},
        {0x1A2, false, "C", "Fd", 0, 16, tolvane::ByteOrder::little, false, 1.0, 0.0},
        {0x1A2, true, "D", "Ext", 8, 8, tolvane::ByteOrder::big, false, 1.0, 0.0},
        {0x18FEF100, true, "E", "Any", 60, 4, tolvane::ByteOrder::little, false, 1.0, 0.0},
    };
    return signals;
}

struct Outcome {
    std::optional<tolvane::SampleSeries> samples;  // values are whole numbers: never NaN
    std::string failure;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome(const std::string& path, unsigned threads) {
    Outcome result;
    try {
        result.samples = threads == 1 ? tolvane::decode_asc(path, fuzz_signals(), {}, 1)
                                      : tolvane::decode_asc_in_parts(path, fuzz_signals(), {}, threads, 7);
    } catch (const tolvane::Error& error) {
        result.failure = error.what();
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/tolvane_asc_fuzz_" + std::to_string(getpid()) + ".asc";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tolvane::write_file(path, bytes);
    try {
        tolvane::FrameSourcePtr frames = tolvane::parse_asc(path, [](double fraction) {
            if (fraction < 0.0 || fraction > 1.0) __builtin_trap();
        });
        tolvane::CanFrame frame;
        while (frames->next(frame)) {
            if (frame.can_id > 0x1FFFFFFFu || !frame.channel || *frame.channel < 0) __builtin_trap();
        }
    } catch (const tolvane::Error&) {
    }
    if (!(outcome(path, 1) == outcome(path, 3))) __builtin_trap();
    try {
        tolvane::parse_asc_start_time(path);
    } catch (const tolvane::Error&) {
    }
    // Line by line as the reader sees them (breaks at LF, CR LF, CR; invalid bytes repaired).
    std::string repaired;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r') continue;
        repaired.clear();
        tolvane::append_utf8_repaired(bytes.substr(begin, i - begin), repaired);
        check_scanner_against_pattern(repaired);
        check_can_fd_prefix_against_pattern(repaired);
        check_line_parse_against_full_route(repaired, path);
        try {
            tolvane::parse_can_fd_asc_line(repaired, path, 1);
        } catch (const tolvane::Error&) {
        }
        begin = i + 1;
    }
    return 0;
}
