#include "common/text_lines.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

struct ReadResult {
    std::vector<std::string> lines;
    std::uint64_t processed = 0;
};

ReadResult read_all(const std::string& path) {
    TextLineReader reader(path);
    ReadResult result;
    std::string_view line;
    while (reader.next(line)) {
        result.lines.emplace_back(line);
        EXPECT_EQ(reader.line_number(), result.lines.size());
    }
    result.processed = reader.processed_bytes();
    return result;
}

TEST(TextLineReader, SplitsAtEveryLineEndAndSkipsTheByteOrderMark) {
    test::TempDir dir;
    const auto path = dir.write("mixed.txt",
                                "\xEF\xBB\xBF"
                                "a\r\nbb\rccc\n\ndd");
    const auto result = read_all(path);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"a", "bb", "ccc", "", "dd"}));
    EXPECT_EQ(result.processed, 2u + 3u + 4u + 1u + 2u);  // each break counts one byte
}

TEST(TextLineReader, ReplacesUndecodableBytes) {
    test::TempDir dir;
    const auto path = dir.write("bad.txt", "x\xFFy\xE4\xB8\n\xE4\xB8\xAD");
    const auto result = read_all(path);
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0], "x\xEF\xBF\xBDy\xEF\xBF\xBD");  // a truncated sequence is one U+FFFD
    EXPECT_EQ(result.lines[1], "\xE4\xB8\xAD");
    EXPECT_EQ(result.processed, 8u + 1u + 3u);
}

TEST(TextLineReader, HandlesLinesAndCrLfAcrossChunkBoundaries) {
    test::TempDir dir;
    std::string text(1 << 20, 'a');
    text[(1 << 20) - 1] = '\r';  // CR ends the first chunk, LF starts the next
    text += "\nsecond\n";
    text += std::string(kMaxLineLength, 'b');  // the longest line: more than a chunk holds after the lines before it
    const auto result = read_all(dir.write("big.txt", text));
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[0].size(), (1u << 20) - 1);
    EXPECT_EQ(result.lines[1], "second");
    EXPECT_EQ(result.lines[2].size(), kMaxLineLength);
}

// The reader remembers where it last found a CR and a byte above ASCII; over several chunks of
// mixed text it must still split and repair exactly as a plain line-by-line reading does.
TEST(TextLineReader, AgreesWithAPlainReadingOverManyChunks) {
    const char* pieces[] = {"a",    "0.5 1 123 Rx d 1 01", "  ",   "\n",       "\r",
                            "\r\n", "\xE4\xB8\xAD",        "\xFF", "\xE4\xB8", "\xC3"};
    std::mt19937 random(20240605);
    std::string text;
    while (text.size() < (3u << 20)) text += pieces[random() % std::size(pieces)];
    std::vector<std::string> expected;
    std::uint64_t processed = 0;
    for (std::size_t begin = 0, i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
        if (i == text.size() && begin == i) break;
        std::string line;
        append_utf8_repaired(std::string_view(text).substr(begin, i - begin), line);
        processed += line.size() + (i < text.size());
        expected.push_back(std::move(line));
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    test::TempDir dir;
    const auto result = read_all(dir.write("mixed_big.txt", text));
    EXPECT_EQ(result.lines, expected);
    EXPECT_EQ(result.processed, processed);
}

// A stretch without a line end longer than the longest line is a line that fails to read:
// no part after it is reached, so the search for cuts ends there instead of reading the
// whole stretch (a file without line breaks would be read to its end first).
TEST(TextLineReader, CuttingEndsAtAStretchLongerThanTheLongestLine) {
    test::TempDir dir;
    const std::string line(99, 'l');
    std::string text;
    while (text.size() < 3 * kMaxLineLength / 2) text += line + '\n';
    const std::size_t first_lines = text.size();
    text += std::string(3 * kMaxLineLength, 'x');  // one line three times too long
    while (text.size() < 8 * kMaxLineLength) text += '\n' + line;
    const std::string path = dir.write("stretch.asc", text);
    const std::vector<std::uint64_t> cuts = line_end_cuts(path, text.size(), 8);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_LT(cuts[0], first_lines);
    EXPECT_EQ(text[cuts[0] - 1], '\n');

    // A stretch up to the longest line is searched through, as ever.
    std::string fits;
    while (fits.size() < 9 * kMaxLineLength / 10) fits += line + '\n';
    fits += std::string(kMaxLineLength - 10, 'y') + '\n';  // across the first nominal cut
    while (fits.size() < 4 * kMaxLineLength) fits += line + '\n';
    const std::string fitting = dir.write("fits.asc", fits);
    EXPECT_EQ(line_end_cuts(fitting, fits.size(), 4).size(), 3u);
}

// A file read part by part, cut where line_end_cuts says, gives the whole file's lines in
// order: every cut is a line start, and only the first part skips a byte-order mark.
TEST(TextLineReader, PartsCutAtLineEndsReadAsTheWholeFile) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
    };
    std::string long_lines;
    for (int i = 0; i < 300; ++i)
        long_lines += std::string(static_cast<std::size_t>(i * 37 % 5000), 'x') + (i % 3 ? "\n" : "\r\n");
    const std::vector<Case> cases{
        {"mixed",
         "\xEF\xBB\xBF"
         "a\r\nbb\rccc\n\ndd\n\xEF\xBB\xBF"
         "e\n\xFF\xC3\n\r\r\nlast"},
        {"no_lf", "a\rb\rc\rd\re\rf"},
        {"long_lines", long_lines},
        {"only_breaks", "\n\n\n\n\n\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write(c.name, c.text);
        const std::vector<std::string> whole = read_all(path).lines;
        for (const std::size_t count : {1u, 2u, 3u, 7u, 64u, 1000u}) {
            SCOPED_TRACE(testing::Message() << c.name << " in " << count);
            const std::vector<std::uint64_t> cuts = line_end_cuts(path, c.text.size(), count);
            EXPECT_LE(cuts.size() + 1, std::max<std::size_t>(count, 1));
            std::vector<std::string> lines;
            std::uint64_t begin = 0;
            for (std::size_t i = 0; i <= cuts.size(); ++i) {
                const std::uint64_t end = i < cuts.size() ? cuts[i] : c.text.size();
                if (!c.text.empty()) {
                    ASSERT_GT(end, begin);
                }
                if (i < cuts.size()) {
                    ASSERT_EQ(c.text[end - 1], '\n');
                }
                TextLineReader part(path, begin, end - begin);
                std::string_view line;
                while (part.next(line)) lines.emplace_back(line);
                begin = end;
            }
            EXPECT_EQ(lines, whole);
        }
    }
}

// Up to kMaxLineLength bytes a line is read whole, whatever ends it; one byte more fails
// with its path and number instead of growing without bound.
TEST(TextLineReader, LinesLongerThanTheLimitFail) {
    test::TempDir dir;
    const std::string longest(kMaxLineLength, 'x');
    for (const std::string end : {"\n", "\r\n", "\r", ""}) {
        SCOPED_TRACE(testing::PrintToString(end));
        const std::string path = dir.write("long.txt", "first\nsecond\n" + longest + end);
        const ReadResult result = read_all(path);
        ASSERT_EQ(result.lines.size(), 3u);
        EXPECT_EQ(result.lines[2], longest);

        const std::string over = dir.write("over.txt", "first\nsecond\n" + longest + "y" + end + "fourth\n");
        const std::string expected = over + ":3 的行长度超过 1 MiB";
        EXPECT_EQ(test::value_error_message([&] { read_all(over); }), expected);
        // A range read counts from its own start.
        EXPECT_EQ(test::value_error_message([&] {
                      TextLineReader part(over, 6, kMaxLineLength + 20);
                      std::string_view line;
                      while (part.next(line)) {
                      }
                  }),
                  over + ":2 的行长度超过 1 MiB");
    }
}

#ifndef _WIN32
// Files without line breaks: a device that never ends, and a sparse file of 10 GiB.
TEST(TextLineReader, EndlessFilesWithoutLineBreaksFail) {
    test::TempDir dir;
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.asc"));
    const std::string sparse = dir.file("sparse.asc");
    std::filesystem::resize_file(test::utf8_path(dir.write("sparse.asc", "")), 10ull << 30);
    for (const std::string& path : {dir.file("zero.asc"), sparse})
        EXPECT_EQ(test::value_error_message([&] { read_all(path); }), path + ":1 的行长度超过 1 MiB");
}
#endif

TEST(TextLineReader, MissingFileIsFileNotFound) {
    EXPECT_THROW(TextLineReader("/nonexistent/for/sure.txt"), FileNotFoundError);
}

}  // namespace
}  // namespace tolvane
