// Any bytes as an ASC log: the reader yields frames or raises one of the program's errors;
// every line also goes through the CAN FD line reader, and the classic-line scanner and the
// CAN FD prefix check must agree with their patterns.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/regex.hpp"
#include "common/text_lines.hpp"
#include "log_readers/asc_reader.hpp"

namespace {

void check_scanner_against_pattern(std::string_view line) {
    static const tolvane::Regex pattern(tolvane::ASC_FRAME_PATTERN, tolvane::Regex::caseless);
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
    static const tolvane::Regex pattern(tolvane::CAN_FD_FRAME_PATTERN, tolvane::Regex::caseless);
    if (tolvane::match_can_fd_asc_prefix(line) != pattern.search(line)) __builtin_trap();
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
        try {
            tolvane::parse_can_fd_asc_line(repaired, path, 1);
        } catch (const tolvane::Error&) {
        }
        begin = i + 1;
    }
    return 0;
}
