#include "common/text_lines.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "temp_dir.hpp"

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
    const auto path = dir.write("mixed.txt", "\xEF\xBB\xBF" "a\r\nbb\rccc\n\ndd");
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
    text += std::string(3 << 20, 'b');  // longer than one chunk
    const auto result = read_all(dir.write("big.txt", text));
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[0].size(), (1u << 20) - 1);
    EXPECT_EQ(result.lines[1], "second");
    EXPECT_EQ(result.lines[2].size(), 3u << 20);
}

TEST(TextLineReader, MissingFileIsFileNotFound) {
    EXPECT_THROW(TextLineReader("/nonexistent/for/sure.txt"), FileNotFoundError);
}

}  // namespace
}  // namespace tolvane
