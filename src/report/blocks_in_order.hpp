#pragma once
// Texts made on several threads and written in order: a window of a few blocks for each
// thread ahead of the writer holds the finished ones, so memory stays bounded however many
// blocks there are.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tolvane {

// Runs `make(worker, block, text)` for every block < `count` on `threads` (at least 1) threads
// (worker < threads; `text` is a buffer reused from an earlier block, to be resized) and hands
// each text to `write(block, text)` on the calling thread in block order. The first failure of
// a worker, or a failure of `write`, is thrown to the caller; every thread is joined before
// this returns or throws. Threads that cannot be started leave the work to fewer; with none
// at all the calling thread makes each block itself (as worker 0).
void make_blocks_in_order(std::size_t count, unsigned threads,
                          const std::function<void(unsigned worker, std::size_t block, std::string& text)>& make,
                          const std::function<void(std::size_t block, std::string_view text)>& write);

}  // namespace tolvane
