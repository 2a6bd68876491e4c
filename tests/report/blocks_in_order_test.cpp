// Blocks made on several threads reach the writer in order, never more than a window ahead
// of it, and a failure on either side reaches the caller with every thread joined.
#include "report/blocks_in_order.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.hpp"

namespace tolvane {
namespace {

TEST(BlocksInOrder, TheWriterGetsEveryBlockInOrderFromAWindowOfAFewBlocksAThread) {
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        // Covers no blocks at all, fewer blocks than threads, and enough blocks for the buffers to
        // be used again and again.
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{300}}) {
            // Atomic because the making callback reads it on worker threads while the writing
            // callback raises it. `order` has no lock and relies on writing calls not overlapping.
            std::atomic<std::size_t> written = 0;
            std::vector<std::size_t> order;
            make_blocks_in_order(
                count, threads,
                [&](unsigned worker, std::size_t block, std::string& text) {
                    EXPECT_LT(worker, threads);
                    // With 3 threads a block may be at most 5 ahead of the written count. The
                    // subtraction is unsigned, so a block already written would wrap to a huge
                    // number and fail as well.
                    EXPECT_LT(block - written.load(), 2 * threads) << threads << " threads, block " << block;
                    // Texts of unlike lengths in reused buffers.
                    text.assign(block % 7 == 0 ? 10'000 : 3, 'x');
                    text += std::to_string(block);
                },
                [&](std::size_t block, std::string_view text) {
                    // Long and short texts alternate in the same buffers, and each ends in its
                    // block number, so leftovers from earlier use or a text paired with the wrong
                    // block would show here.
                    EXPECT_EQ(text, std::string(block % 7 == 0 ? 10'000 : 3, 'x') + std::to_string(block));
                    order.push_back(block);
                    ++written;
                });
            // Must stop the test on a mismatch, since the loop below indexes `order` up to
            // `count`.
            ASSERT_EQ(order.size(), count) << threads << " threads";
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(order[i], i);
        }
    }
}

TEST(BlocksInOrder, AFailureReachesTheCallerAsThrown) {
    struct Case {
        const char* name;
        std::size_t failing_make;   // the block whose making fails, or none
        std::size_t failing_write;  // the block whose writing fails, or none
    };
    // Never equal to a block number, which runs from 0 to 99 here, so that side does not fail.
    constexpr std::size_t kNone = SIZE_MAX;
    const Case cases[] = {
        {"the first block fails", 0, kNone},
        {"a later block fails", 57, kNone},
        {"the last block fails", 99, kNone},
        {"the writer fails", kNone, 40},
    };
    for (const unsigned threads : {1u, 3u, 8u}) {
        for (const Case& c : cases) {
            std::size_t written = 0;
            try {
                make_blocks_in_order(
                    100, threads,
                    [&](unsigned, std::size_t block, std::string& text) {
                        // Making and writing throw different types, so the handler that catches
                        // shows which side failed and that the type survived the way back to the
                        // caller.
                        if (block == c.failing_make) throw RuntimeError("block " + std::to_string(block) + " failed");
                        text = "block";
                    },
                    [&](std::size_t block, std::string_view) {
                        if (block == c.failing_write) throw std::runtime_error("writing failed");
                        ++written;
                    });
                ADD_FAILURE() << c.name << ": nothing thrown";
            } catch (const RuntimeError& error) {
                EXPECT_EQ(std::string(error.what()), "block " + std::to_string(c.failing_make) + " failed") << c.name;
                // Only an upper bound: when block 57 fails, some of the 57 blocks before it may
                // still be unwritten, but nothing from 57 on may have reached the writer.
                EXPECT_LE(written, c.failing_make) << c.name;
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "writing failed") << c.name;
                // Exact, because writing goes in order: a failure at block 40 comes after blocks 0
                // to 39, which makes 40.
                EXPECT_EQ(written, c.failing_write) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace tolvane
