#pragma once
// One recording kept in three files of three formats, as loggers leave them: an ASC part, a
// BLF part a day later and an MF4 part a day after that (a day apart, so that their order
// holds in every time zone). Each part holds two EngineData frames (0x100 of the examples'
// demo.dbc) on CAN 1, at 0.5 s and 1.5 s from its start; EngineSpeed is 1000 rpm in the first
// part, 2000 in the second and 3000 in the third.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "conversion/convert_log.hpp"
#include "mf4_writer.hpp"
#include "temp_dir.hpp"

namespace tolvane::test {

struct RecordingParts {
    std::string asc, blf, mf4;  // in time order, which is also the order of their names

    std::vector<std::string> all() const { return {asc, blf, mf4}; }
};

// The MF4 part's start, 2023-08-25 10:00:00 as nanoseconds of a local reading.
inline constexpr std::uint64_t kThirdPartStartNs = 1'692'957'600'000'000'000ULL;
// Seconds from the recording's start to the third part's first frame.
inline constexpr double kThirdPartFirstFrame = 2 * 86400.0 + 0.5;

inline RecordingParts write_recording_parts(const TempDir& dir, const std::string& stem = "drive") {
    // EngineSpeed is the first 16 bits, little-endian, 0.25 rpm a step.
    const auto speed_bytes = [](int rpm) {
        const int raw = rpm * 4;
        return std::vector<std::uint8_t>{
            static_cast<std::uint8_t>(raw & 0xFF), static_cast<std::uint8_t>(raw >> 8), 0, 0, 0, 0, 0, 0};
    };
    const auto asc_part = [&](const std::string& name, const std::string& date, int rpm) {
        const std::vector<std::uint8_t> data = speed_bytes(rpm);
        std::string text = "date " + date + "\nbase hex  timestamps absolute\n";
        for (const double time : {0.5, 1.5}) {
            char line[96];
            std::snprintf(line, sizeof line, "   %.6f 1  100             Rx   d 8 %02X %02X 00 00 00 00 00 00\n", time,
                          data[0], data[1]);
            text += line;
        }
        return dir.write(name, text);
    };
    RecordingParts parts;
    parts.asc = asc_part(stem + "_1.asc", "Wed Aug 23 10:00:00 2023", 1000);
    parts.blf = dir.file(stem + "_2.blf");
    convert_log(asc_part(stem + "_2_source.asc", "Thu Aug 24 10:00:00 2023", 2000), parts.blf);

    std::vector<Mf4Frame> frames;
    for (const double time : {0.5, 1.5})
        frames.push_back({.time = time, .id = 0x100, .dlc = 8, .data = speed_bytes(3000)});
    Mf4Layout layout;
    layout.start_ns = kThirdPartStartNs;
    layout.local_time = true;
    parts.mf4 = dir.file(stem + "_3.mf4");
    write_mf4_file(parts.mf4, frames, layout);
    return parts;
}

}  // namespace tolvane::test
