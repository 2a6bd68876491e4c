/*
 * Checks shortened(), which cuts text at a character or a line limit and appends a note with the
 * characters kept and the total.
 */
#include "update/shortened_text.hpp"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// The line limit cuts before the newline that would start one line too many: with 3 lines,
// "a\nb\nc\nd" keeps 5 of 7 characters. Text exactly at a limit comes back without a note.
TEST(ShortenedText, CutsAtTheFirstLimitReachedAndSaysWhere) {
    const struct {
        std::string text;
        std::size_t characters;
        std::size_t lines;
        std::string expected;
    } cases[] = {
        {"short", 10, 3, "short"},
        {"exactly10!", 10, 3, "exactly10!"},
        {"eleven char", 10, 3, "eleven cha…（已截断：仅显示前 10 个字符，共 11 个）"},
        // characters, not bytes: a character is never split
        {"更新说明更新说明更新", 4, 3, "更新说明…（已截断：仅显示前 4 个字符，共 10 个）"},
        {"a\nb\nc", 100, 3, "a\nb\nc"},
        {"a\nb\nc\nd", 100, 3, "a\nb\nc…（已截断：仅显示前 5 个字符，共 7 个）"},
        {"\n\n\n\n", 100, 2, "\n…（已截断：仅显示前 1 个字符，共 4 个）"},
        {"", 0, 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shortened(c.text, c.characters, c.lines), c.expected) << c.text;
}

TEST(ShortenedText, KeepsBrokenUtf8WholeOrCutsBeforeALeadByte) {
    // Split in two because the hex escape would otherwise take in the "cd" as further digits.
    const std::string broken =
        "ab\xE4\xB8\xAD\xFF\x80"
        "cd";  // a stray continuation byte counts with its lead
    EXPECT_EQ(shortened(broken, 100, 1), broken);
    EXPECT_EQ(shortened(broken, 3, 1), "ab\xE4\xB8\xAD…（已截断：仅显示前 3 个字符，共 6 个）");
}

}  // namespace
}  // namespace tolvane
