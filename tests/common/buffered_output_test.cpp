/*
 * Checks a buffer that gathers text and hands it to a sink in pieces. The sink is called when new
 * text no longer fits and on flush, but not on destruction, so a caller has to flush at the end.
 * Text comes in by append, or is written straight into the buffer between reserve and commit.
 */
#include "common/buffered_output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

TEST(BufferedOutput, HandsOnTheTextInOrderInPiecesNoLargerThanNeeded) {
    struct Case {
        std::size_t capacity;
        std::vector<std::string> pieces;
    };
    const std::string long_text(100, 'L');
    for (const Case& c : std::vector<Case>{
             {8, {"ab", "cdefgh", "i", long_text, "jk"}},
             {8, {"12345678", "9"}},
             {1024, {"a", long_text, "b"}},
             {4, {}},
         }) {
        std::string text, expected;
        std::vector<std::size_t> drained;
        {
            BufferedOutput out(
                [&](std::string_view piece) {
                    drained.push_back(piece.size());
                    text.append(piece);
                },
                c.capacity);
            for (const std::string& piece : c.pieces) {
                out.append(piece);
                out.append('|');
                expected += piece + '|';
            }
            out.flush();
            out.flush();  // nothing more to hand on
        }
        EXPECT_EQ(text, expected);
        for (const std::size_t size : drained) {
            EXPECT_GT(size, 0u);
            // Only the text of 100 characters may exceed the capacity, and then as a piece of
            // exactly its own size: it is neither cut up nor joined with its neighbours.
            if (size > c.capacity) {
                EXPECT_EQ(size, long_text.size());
            }
        }
    }
}

TEST(BufferedOutput, WritesInPlaceThroughReserveAndCommit) {
    std::string text;
    BufferedOutput out(append_to(text), 16);
    out.append("0123456789");
    char* at = out.reserve(8);  // does not fit behind the ten bytes: those are handed on first
    EXPECT_EQ(text, "0123456789");
    for (char c : std::string("abcdefgh")) *at++ = c;
    // commit takes the position behind the last byte written; that is how the buffer learns how
    // much of the reserved room was used.
    out.commit(at);
    out.append('!');
    out.flush();
    EXPECT_EQ(text, "0123456789abcdefgh!");
}

TEST(BufferedOutput, DropsWhatWasNotFlushed) {
    std::string text;
    { BufferedOutput(append_to(text)).append("lost"); }
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace tolvane
