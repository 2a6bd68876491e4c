#pragma once
// Streams a UTF-8 text file line by line: a leading byte-order mark is skipped,
// undecodable bytes become U+FFFD, and lines end at LF, CR LF or CR.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.hpp"
#include "common/file_io.hpp"

namespace tolvane {

// The longest line a text file may hold: far above any line of a log or a definition file
// (a CAN FD line is under 300 bytes), far below what would exhaust memory, so that a file
// without line breaks (a device, a damaged or sparse file) fails instead of filling memory.
inline constexpr std::size_t kMaxLineLength = 1 << 20;

// A line longer than kMaxLineLength; the message names the path and the line's number.
class LineTooLongError : public ValueError {
public:
    LineTooLongError(const std::string& path, std::uint64_t line_number);
    std::uint64_t line_number() const { return line_number_; }

private:
    std::uint64_t line_number_;
};

class TextLineReader {
public:
    explicit TextLineReader(const std::string& path);
    // Only the `length` bytes from `offset` on, which should begin at the start of a line.
    // Away from the start of the file a byte-order mark is text like any other.
    TextLineReader(const std::string& path, std::uint64_t offset, std::uint64_t length);

    // The next line without its line break; false once the file is exhausted.
    // The view stays valid until the next call. A line longer than kMaxLineLength raises
    // LineTooLongError (numbered from the start of the range read).
    bool next(std::string_view& line);

    // Number of the line last returned, counted from 1.
    std::uint64_t line_number() const { return line_number_; }

    // UTF-8 length of the decoded text returned so far, each line break counted as one byte.
    std::uint64_t processed_bytes() const { return processed_bytes_; }

private:
    bool fill();                            // moves the unread tail to the front and reads more; false at end of file
    std::size_t next_cr(std::size_t from);  // first CR at or after `from`, or end_
    std::size_t next_non_ascii(std::size_t from);  // first byte above ASCII at or after `from`, or end_
    std::string_view decoded(std::size_t length);  // the `length` bytes at begin_ as valid UTF-8

    std::string path_;
    FileHandle file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t next_cr_ = 0;         // no CR in [where the last search began, next_cr_)
    std::size_t next_non_ascii_ = 0;  // likewise for bytes above ASCII
    std::uint64_t unread_;            // bytes of the file (or range) not yet read
    bool eof_ = false;
    bool at_start_ = true;
    std::string repaired_;
    std::uint64_t line_number_ = 0;
    std::uint64_t processed_bytes_ = 0;
};

// Offsets that cut a file of `size` bytes into about `count` parts of similar size, each
// cut right after an LF, so every part starts at the start of a line. Ascending, without
// 0 or `size`; fewer when a part would hold no LF. A stretch without LF longer than
// kMaxLineLength ends the cutting there: it is a line too long to read, whose part fails
// (or lines ended by CR alone, read then as one part).
std::vector<std::uint64_t> line_end_cuts(const std::string& path, std::uint64_t size, std::size_t count);

// Replaces every ill-formed UTF-8 sequence of `raw` by U+FFFD (one per maximal
// invalid subpart, as decoders with replacement do), appending to `out`.
void append_utf8_repaired(std::string_view raw, std::string& out);

// True when `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

}  // namespace tolvane
