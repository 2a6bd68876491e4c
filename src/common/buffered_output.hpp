#pragma once
// Text written through a fixed buffer that is handed on in large pieces, so a long text
// (a report of millions of numbers) never exists in memory as a whole.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tolvane {

class BufferedOutput {
public:
    using Drain = std::function<void(std::string_view)>;
    static constexpr std::size_t kDefaultCapacity = 1 << 20;

    explicit BufferedOutput(Drain drain, std::size_t capacity = kDefaultCapacity);
    ~BufferedOutput() = default;  // unflushed text is dropped: a failed write must not go on
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    void append(std::string_view text) {
        if (text.size() > capacity_ - used_) return append_long(text);
        text.copy(buffer_.get() + used_, text.size());
        used_ += text.size();
    }
    void append(char c) {
        if (used_ == capacity_) flush();
        buffer_[used_++] = c;
    }
    BufferedOutput& operator+=(std::string_view text) {
        append(text);
        return *this;
    }
    BufferedOutput& operator+=(char c) {
        append(c);
        return *this;
    }

    // Room for at least `size` (at most the capacity) bytes at the cursor; give the new cursor to `commit`.
    char* reserve(std::size_t size) {
        if (size > capacity_ - used_) flush();
        return buffer_.get() + used_;
    }
    void commit(char* cursor) { used_ = static_cast<std::size_t>(cursor - buffer_.get()); }

    // Hands everything buffered on to the drain.
    void flush();

private:
    void append_long(std::string_view text);

    Drain drain_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

// An output that appends to `text`.
inline BufferedOutput::Drain append_to(std::string& text) {
    return [&text](std::string_view piece) { text.append(piece); };
}

}  // namespace tolvane
