/*
 * Gathers small appends into one buffer and hands it to the drain when the next piece does not
 * fit. Buffered text goes out before a long piece, which keeps the order.
 */
#include "common/buffered_output.hpp"

namespace tolvane {

BufferedOutput::BufferedOutput(Drain drain, std::size_t capacity)
    : drain_(std::move(drain)), capacity_(capacity), buffer_(std::make_unique_for_overwrite<char[]>(capacity)) {}

void BufferedOutput::flush() {
    if (used_ == 0) return;
    const std::size_t used = used_;
    // Reset before the drain runs, so a drain that throws is not given the same text again.
    used_ = 0;
    drain_(std::string_view(buffer_.get(), used));
}

void BufferedOutput::append_long(std::string_view text) {
    flush();
    if (text.size() >= capacity_) {
        drain_(text);  // large pieces (the inline library) go on without a copy
        return;
    }
    text.copy(buffer_.get(), text.size());
    used_ = text.size();
}

}  // namespace tolvane
