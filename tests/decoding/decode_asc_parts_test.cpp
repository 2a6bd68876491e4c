// The threaded ASC decode against the streaming one over the held-in logs: the demo log, the
// fuzz corpus and logs made from them with other line ends, repaired bytes, and bad lines or
// undecodable frames placed late. Cut into many small parts, every log must give the same
// samples, or the same failure (kind and message, with the line number in the whole file).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/errors.hpp"
#include "common/text_lines.hpp"
#include "decoding/decoder.hpp"
#include "definitions/dbc_reader.hpp"
#include "scoped_environment.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

using test::TempDir;

std::string source_file(const std::string& relative) {
    std::ifstream in(std::string(TOLVANE_SOURCE_ROOT) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// `lines` with `extra` put in before the line at `fraction` of the log.
std::vector<std::string> with_line(std::vector<std::string> lines, double fraction, const std::string& extra) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(lines.size())), extra);
    return lines;
}

struct Outcome {
    std::optional<SampleSeries> samples;
    std::string failure;  // kind and message
    std::vector<double> progress;
};

Outcome decode(const std::string& path, const SignalDefinitions& signals, DecodeOptions options,
               std::optional<std::pair<unsigned, std::uint64_t>> parts) {
    Outcome outcome;
    options.progress_callback = [&](double value) { outcome.progress.push_back(value); };
    try {
        outcome.samples = parts ? decode_asc_in_parts(path, signals, options, parts->first, parts->second)
                                : decode_asc(path, signals, options, 1);
    } catch (const Error& error) {
        test::expect_catalogue_says_message(error);
        outcome.failure = std::string(typeid(error).name()) + ": " + error.what();
    }
    return outcome;
}

void expect_sound_progress(const Outcome& outcome) {
    const std::vector<double>& progress = outcome.progress;
    for (std::size_t i = 0; i < progress.size(); ++i) {
        if (i + 1 < progress.size() || !outcome.samples) {
            EXPECT_LE(progress[i], 0.99);
        }
        if (i > 0) {
            EXPECT_GT(progress[i], progress[i - 1]);
        }
    }
    if (outcome.samples) {
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 1.0);
    }
}

TEST(DecodeAscInParts, SameSamplesAndSameFailuresAsTheStreamingPass) {
    TempDir dir;
    const SignalDefinitions signals = parse_dbc(std::string(TOLVANE_SOURCE_ROOT) + "/examples/demo.dbc");
    const std::vector<std::string> demo = lines_of(source_file("examples/demo.asc"));

    struct Log {
        std::string name;
        std::string text;
    };
    std::vector<Log> logs{
        {"demo", joined(demo, "\n")},
        {"demo_crlf", joined(demo, "\r\n")},
        {"demo_cr", joined(demo, "\r")},
        {"demo_mixed_no_final_break",
         joined(with_line(demo, 0.5, "a\rb\r\n"), "\n") + "   9.000000 1  1A0  Rx   d 8 00 00 00 13 00 C8 00 00"},
        {"demo_bom_and_bad_bytes",
         "\xEF\xBB\xBF" +
             joined(with_line(with_line(demo, 0.3, "// caf\xC3\xA9 \xFF\xFE"), 0.7, "\xEF\xBB\xBF// \xC3"), "\n")},
        {"demo_four_times", joined(demo, "\n") + joined(demo, "\n") + joined(demo, "\n") + joined(demo, "\n")},
        {"late_dlc", joined(with_line(demo, 0.95, "   9.000000 1  100  Rx   d 3 01 02"), "\n")},
        {"late_fd_dlc", joined(with_line(demo, 0.9, "9.0 CANFD 1 Rx 100 0 0 10 16 00"), "\n")},
        {"late_hex", joined(with_line(demo, 0.99, "9.0 CANFD 1 Rx 400 0 0 2 2 GG 00"), "\n")},
        {"late_fd_layout", joined(with_line(demo, 0.85, "9.0 CANFD 1 up 100 0 0 2 2 00 00"), "\n")},
        {"two_bad_lines",
         joined(with_line(with_line(demo, 0.95, "9.0 1 100 Rx d 3 01 02"), 0.5, "9.0 1 100 Rx d 4 01"), "\n")},
        {"late_short_frame", joined(with_line(demo, 0.9, "   9.000000 1  100  Rx   d 1 80"), "\n")},
        {"short_frame_then_bad_line",
         joined(with_line(with_line(demo, 0.9, "9.0 1 100 Rx d 3 01"), 0.6, "   9.000000 1  100  Rx   d 1 80"), "\n")},
        {"bad_line_then_short_frame",
         joined(with_line(with_line(demo, 0.9, "   9.000000 1  100  Rx   d 1 80"), 0.6, "9.0 1 100 Rx d 3 01"), "\n")},
        // The longest line allowed, and one byte more: the failure names the line in the whole file.
        {"line_at_the_limit", joined(with_line(demo, 0.8, "//" + std::string(kMaxLineLength - 2, 'x')), "\n")},
        {"late_overlong_line", joined(with_line(demo, 0.8, std::string(kMaxLineLength + 1, 'x')), "\n")},
        {"empty", ""},
        {"one_line", "   0.010000 1  100  Rx   d 8 80 0C 3C 26 5A 00 00 00"},
    };
    for (const char* name : {"canfd.asc", "classic.asc", "dlc.asc", "fd_dlc.asc"})
        logs.push_back({name, source_file(std::string("fuzz/corpus/asc_fuzz/") + name)});

    std::vector<std::pair<std::string, DecodeOptions>> option_cases(4);
    option_cases[0].first = "all";
    option_cases[1].first = "CAN 2";
    option_cases[1].second.channel = 1;
    option_cases[2].first = "0.5 s to 2 s";
    option_cases[2].second.time_start = 0.5;
    option_cases[2].second.time_end = 2.0;
    option_cases[3].first = "short frames left out";  // counted alike, part by part
    option_cases[3].second.skip_short_frames = true;

    for (const Log& log : logs) {
        const std::string path = dir.write(log.name + ".asc", log.text);
        for (const auto& [option_name, options] : option_cases) {
            const Outcome serial = decode(path, signals, options, std::nullopt);
            // Threads and part sizes: lines cut into hundreds of parts; a few parts per thread; one part.
            for (const auto& [threads, part_size] :
                 std::vector<std::pair<unsigned, std::uint64_t>>{{3, 509}, {2, 4096}, {8, 4096}, {8, 1 << 20}}) {
                SCOPED_TRACE(testing::Message() << log.name << ", " << option_name << ", " << threads
                                                << " threads, parts of " << part_size << " bytes");
                const Outcome parts = decode(path, signals, options, std::pair{threads, part_size});
                EXPECT_EQ(parts.failure, serial.failure);
                EXPECT_EQ(parts.samples.has_value(), serial.samples.has_value());
                if (parts.samples && serial.samples) {
                    EXPECT_TRUE(*parts.samples == *serial.samples);
                }
                expect_sound_progress(parts);
            }
        }
    }
}

TEST(DecodeAscInParts, TheCorpusHoldsWhatItIsMeantTo) {
    // The comparison above is only worth as much as its logs: some decode, some fail late.
    TempDir dir;
    const SignalDefinitions signals = parse_dbc(std::string(TOLVANE_SOURCE_ROOT) + "/examples/demo.dbc");
    const std::vector<std::string> demo = lines_of(source_file("examples/demo.asc"));
    const Outcome whole = decode(dir.write("demo.asc", joined(demo, "\n")), signals, {}, std::pair{4u, 4096u});
    ASSERT_TRUE(whole.samples);
    EXPECT_FALSE(whole.samples->all_empty());
    const Outcome late = decode(dir.write("late.asc", joined(with_line(demo, 0.95, "9.0 1 100 Rx d 3 01 02"), "\n")),
                                signals, {}, std::pair{4u, 4096u});
    const std::size_t line = static_cast<std::size_t>(0.95 * static_cast<double>(demo.size())) + 1;
    EXPECT_NE(late.failure.find("late.asc:" + std::to_string(line) + " 的 DLC 为 3，但数据字节数为 2"),
              std::string::npos)
        << late.failure;
}

// A log large enough for the threaded path, through decode_log as the command line and the
// window call it: the thread setting changes nothing but the speed.
// Two parts that both fail: the first at its last line, the second at its first, so the
// second part always fails first. The failure reported is still the one earlier in the file.
TEST(DecodeAscInParts, EarlierOfTwoFailuresInNeighbouringPartsIsReported) {
    TempDir dir;
    const SignalDefinitions signals = parse_dbc(std::string(TOLVANE_SOURCE_ROOT) + "/examples/demo.dbc");
    constexpr int kLinesPerPart = 20000;
    const auto line = [](int number, const char* id, int dlc) {
        char text[64];
        std::snprintf(text, sizeof text, "%11.6f 1  %s  Rx   d %d 01 02\n", number * 0.001, id, dlc);
        return std::string(text);
    };
    std::string log;
    for (int i = 0; i < kLinesPerPart; ++i) log += line(i, "7FE", 2);
    log += line(kLinesPerPart, "7FE", 3);      // the middle line, on which the cut falls: part one's last
    log += line(kLinesPerPart + 1, "7FD", 4);  // part two's first
    for (int i = 0; i < kLinesPerPart - 1; ++i) log += line(kLinesPerPart + 2 + i, "7FE", 2);
    const std::string path = dir.write("two_failures.asc", log);
    const Outcome serial = decode(path, signals, {}, std::nullopt);
    ASSERT_NE(serial.failure.find(path + ":" + std::to_string(kLinesPerPart + 1)), std::string::npos) << serial.failure;
    for (int run = 0; run < 10; ++run)
        EXPECT_EQ(decode(path, signals, {}, std::pair{2u, (log.size() + 1) / 2}).failure, serial.failure)
            << "run " << run;
}

TEST(DecodeLog, LargeAscLogGivesTheSameSamplesWithAnyThreadSetting) {
    TempDir dir;
    const SignalDefinitions signals = parse_dbc(std::string(TOLVANE_SOURCE_ROOT) + "/examples/demo.dbc");
    const std::string demo = joined(lines_of(source_file("examples/demo.asc")), "\n");
    std::string text;
    while (text.size() < (5u << 20)) text += demo;
    const std::string path = dir.write("large.asc", text);
    const char* old = std::getenv("TOLVANE_CAN_THREADS");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    std::optional<SampleSeries> first;
    for (const char* setting : {"1", "2", "5", ""}) {
        if (*setting)
            test::set_environment_variable("TOLVANE_CAN_THREADS", setting);
        else
            test::unset_environment_variable("TOLVANE_CAN_THREADS");
        DecodeOptions options;
        options.definitions = &signals;
        const SampleSeries samples = decode_log(path, signals, options);
        EXPECT_FALSE(samples.all_empty());
        if (!first) {
            first = samples;
        } else {
            EXPECT_TRUE(samples == *first) << "TOLVANE_CAN_THREADS=" << setting;
        }
    }
    if (saved)
        test::set_environment_variable("TOLVANE_CAN_THREADS", saved->c_str());
    else
        test::unset_environment_variable("TOLVANE_CAN_THREADS");
}

TEST(DecodeAsc, ThreadsSettingChoosesThePath) {
    TempDir dir;
    const std::string path = dir.write("log.asc", "   1.500000 1  100  Rx   d 8 80 0C 3C 26 5A 00 00 00\n");
    const SignalDefinitions signals = parse_dbc(std::string(TOLVANE_SOURCE_ROOT) + "/examples/demo.dbc");
    for (const unsigned threads : {1u, 2u, 16u}) {
        const SampleSeries samples = decode_asc(path, signals, {}, threads);
        EXPECT_FALSE(samples.all_empty()) << threads;
    }
}

}  // namespace
}  // namespace tolvane
