#include "common/text_lines.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tolvane {
namespace {

constexpr std::size_t kChunk = 1 << 20;
// Parts of a file are read on several threads at once: a smaller buffer each keeps memory flat.
constexpr std::size_t kPartChunk = 256 << 10;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at s[i], or 0 when it is ill-formed;
// `bad` then receives how many bytes form the maximal invalid subpart (at least 1).
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    bad = 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        need = 1;
    else if (lead == 0xE0) {
        need = 2;
        lo = 0xA0;
    } else if (lead >= 0xE1 && lead <= 0xEC)
        need = 2;
    else if (lead == 0xED) {
        need = 2;
        hi = 0x9F;
    } else if (lead >= 0xEE && lead <= 0xEF)
        need = 2;
    else if (lead == 0xF0) {
        need = 3;
        lo = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3)
        need = 3;
    else if (lead == 0xF4) {
        need = 3;
        hi = 0x8F;
    } else
        return 0;
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        const unsigned char c = byte(i + k);
        const unsigned char low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
        if (c < low || c > high) {
            bad = k;
            return 0;
        }
    }
    return need + 1;
}

bool all_ascii(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) & 0x80) return false;
    return true;
}

// The first byte at or after `i` (before `end`) with its high bit set, or `end`.
std::size_t first_non_ascii(const char* data, std::size_t i, std::size_t end) {
    constexpr std::size_t kBlock = 64;  // a block at a time: the compiler turns this OR into vector code
    for (; i + kBlock <= end; i += kBlock) {
        unsigned char any = 0;
        for (std::size_t k = 0; k < kBlock; ++k) any |= static_cast<unsigned char>(data[i + k]);
        if (any & 0x80) break;
    }
    while (i < end && !(static_cast<unsigned char>(data[i]) & 0x80)) ++i;
    return i;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    if (all_ascii(text)) return true;
    std::size_t bad;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_sequence(text, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void append_utf8_repaired(std::string_view raw, std::string& out) {
    std::size_t bad;
    for (std::size_t i = 0; i < raw.size();) {
        const std::size_t n = utf8_sequence(raw, i, bad);
        if (n) {
            out.append(raw.data() + i, n);
            i += n;
        } else {
            out.append(kReplacement);
            i += bad;
        }
    }
}

std::vector<std::uint64_t> line_end_cuts(const std::string& path, std::uint64_t size, std::size_t count) {
    std::vector<std::uint64_t> cuts;
    if (count < 2) return cuts;
    FileHandle file = open_file(path, "rb");
    std::vector<char> block(4096);
    const std::uint64_t part = size / count;
    std::uint64_t stretch = 0;  // where the bytes searched without a line end begin
    bool found = true;
    for (std::size_t k = 1; k < count; ++k) {
        // The first LF at or after the nominal cut, looked for up to the next nominal cut.
        std::uint64_t at = std::max<std::uint64_t>(part * k, cuts.empty() ? 0 : cuts.back());
        if (found) stretch = at;
        found = false;
        // A stretch longer than the longest line is a line that fails to read: no part
        // after it is ever reached, so it is not searched to its end.
        const std::uint64_t longest_stretch = stretch + kMaxLineLength + 1;
        const std::uint64_t stop = std::min({part * (k + 1), size, longest_stretch});
        seek_file(file.get(), at, path);
        while (at < stop) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), stop - at));
            const std::size_t got = std::fread(block.data(), 1, want, file.get());
            if (got == 0) {
                if (std::ferror(file.get())) throw_io_error(path, errno ? errno : EIO);
                break;
            }
            const void* lf = std::memchr(block.data(), '\n', got);
            if (lf) {
                const std::uint64_t cut =
                    at + static_cast<std::uint64_t>(static_cast<const char*>(lf) - block.data()) + 1;
                if (cut < size && (cuts.empty() || cut > cuts.back())) cuts.push_back(cut);
                found = true;
                break;
            }
            at += got;
        }
        if (!found && at >= longest_stretch) break;
    }
    return cuts;
}

LineTooLongError::LineTooLongError(const std::string& path, std::uint64_t line_number)
    : ValueError(
          path + ":" + std::to_string(line_number) + " 的行长度超过 " + std::to_string(kMaxLineLength >> 20) + " MiB",
          {"line_too_long", {{"path", path}, {"line", line_number}, {"limit", kMaxLineLength >> 20}}}),
      line_number_(line_number) {}

TextLineReader::TextLineReader(const std::string& path)
    : path_(path), file_(open_file(path, "rb")), buffer_(kChunk), unread_(UINT64_MAX) {}

TextLineReader::TextLineReader(const std::string& path, std::uint64_t offset, std::uint64_t length)
    : path_(path),
      file_(open_file(path, "rb")),
      buffer_(static_cast<std::size_t>(std::clamp<std::uint64_t>(length, 64, kPartChunk))),  // grows for longer lines
      unread_(length),
      at_start_(offset == 0) {
    seek_file(file_.get(), offset, path_);
}

bool TextLineReader::fill() {
    if (eof_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        next_cr_ -= std::min(next_cr_, begin_);
        next_non_ascii_ -= std::min(next_non_ascii_, begin_);
        begin_ = 0;
    }
    // What is left holds no line break (but for a CR whose LF may follow): one line so far.
    // Checked here, once per buffer filled, it costs the lines nothing.
    if (end_ - (end_ > 0 && buffer_[end_ - 1] == '\r') > kMaxLineLength)
        throw LineTooLongError(path_, line_number_ + 1);
    if (end_ == buffer_.size())  // a line longer than the buffer: room for the longest line, its CR and LF
        buffer_.resize(std::min(buffer_.size() * 2, kMaxLineLength + 2));
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - end_, unread_));
    const std::size_t got = wanted ? std::fread(buffer_.data() + end_, 1, wanted, file_.get()) : 0;
    unread_ -= got;
    if (got == 0) {
        if (std::ferror(file_.get())) throw_io_error(path_, errno ? errno : EIO);
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

// Both searches below remember where they stopped, so each byte of the buffer is looked at once
// rather than once per line: most logs have no CR and no byte above ASCII in their lines.
std::size_t TextLineReader::next_cr(std::size_t from) {
    next_cr_ = std::max(next_cr_, from);
    if (next_cr_ < end_ && buffer_[next_cr_] != '\r') {
        const void* hit = std::memchr(buffer_.data() + next_cr_, '\r', end_ - next_cr_);
        next_cr_ = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.data()) : end_;
    }
    return next_cr_;
}

std::size_t TextLineReader::next_non_ascii(std::size_t from) {
    next_non_ascii_ = std::max(next_non_ascii_, from);
    if (next_non_ascii_ < end_ && !(static_cast<unsigned char>(buffer_[next_non_ascii_]) & 0x80))
        next_non_ascii_ = first_non_ascii(buffer_.data(), next_non_ascii_, end_);
    return next_non_ascii_;
}

std::string_view TextLineReader::decoded(std::size_t length) {
    const std::string_view raw(buffer_.data() + begin_, length);
    if (next_non_ascii(begin_) >= begin_ + length || is_valid_utf8(raw)) return raw;
    repaired_.clear();
    append_utf8_repaired(raw, repaired_);
    return repaired_;
}

bool TextLineReader::next(std::string_view& line) {
    if (at_start_) {
        while (end_ - begin_ < 3 && fill()) {
        }
        if (end_ - begin_ >= 3 && std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) begin_ += 3;
        at_start_ = false;
    }
    std::size_t scanned = 0;  // bytes of the pending line already known to hold no break
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const char* lf = static_cast<const char*>(std::memchr(start + scanned, '\n', available - scanned));
        const std::size_t lf_at = lf ? static_cast<std::size_t>(lf - start) : available;
        const std::size_t length = std::min(lf_at, next_cr(begin_ + scanned) - begin_);
        if (length < available) {
            std::size_t skip = 1;
            if (start[length] == '\r') {
                if (length + 1 == available && fill()) {  // the LF of a CR LF may be in the next chunk
                    scanned = length;
                    continue;
                }
                start = buffer_.data() + begin_;
                if (length + 1 < end_ - begin_ && start[length + 1] == '\n') skip = 2;
            }
            // Only a buffer grown past the limit holds such a line; one compare per line.
            if (length > kMaxLineLength) [[unlikely]]
                throw LineTooLongError(path_, line_number_ + 1);
            line = decoded(length);
            begin_ += length + skip;
            ++line_number_;
            processed_bytes_ += line.size() + 1;
            return true;
        }
        scanned = available;
        if (!fill()) {
            if (end_ == begin_) return false;
            line = decoded(end_ - begin_);
            begin_ = end_;
            ++line_number_;
            processed_bytes_ += line.size();
            return true;
        }
    }
}

}  // namespace tolvane
