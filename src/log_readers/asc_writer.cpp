/*
 * Turns log records into ASC text and hands it to the caller's output file. The constructor writes
 * the header, the first accepted record opens the trigger block, and each record then becomes one
 * line assembled in a stack buffer and passed on whole. The start time stamp links these steps: it
 * is either given or taken from the first record, and line times are differences from it. finish()
 * has to run before the caller commits the file, since nothing else closes the block.
 */
#include "log_readers/asc_writer.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <string_view>

#include "common/errors.hpp"
#include "common/platform/local_time.hpp"

namespace tolvane {
namespace {

constexpr const char* kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // from 1970-01-01
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Records count channels from 0 and the text from 1, so channel 0 and a missing channel both come
// out as 1.
std::int64_t asc_channel(const LogMessage& m) { return m.channel.value_or(0) + 1; }

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Lines are assembled by hand: formatting them through printf costs more than everything
// else of a conversion together.
class LineBuilder {
public:
    // Like character(), hex() and bytes(), this appends without looking at the space left, so a
    // new or longer field must be counted into the size of line_.
    void text(std::string_view part) {
        std::memcpy(end_, part.data(), part.size());
        end_ += part.size();
    }
    void character(char c) { *end_++ = c; }
    // Fixed notation with six decimals, exactly as "%.6f" prints it.
    void seconds(double value) {
        end_ = std::to_chars(end_, line_ + sizeof line_, value, std::chars_format::fixed, 6).ptr;
    }
    void decimal(std::uint32_t value) { end_ = std::to_chars(end_, line_ + sizeof line_, value).ptr; }
    // Upper case without leading zeros, as "%X".
    void hex(std::uint32_t value) {
        // Eight digits hold any 32-bit value. They are produced lowest first and copied out
        // backwards: 0x1A3 is stored as 3, A, 1. The do-while makes zero print as "0".
        char digits[8];
        int count = 0;
        do {
            digits[count++] = kHexDigits[value & 15];
            value >>= 4;
        } while (value != 0);
        while (count > 0) *end_++ = digits[--count];
    }
    // " AA BB ..." for `count` bytes of `data`, zero bytes beyond `available`.
    void bytes(const std::uint8_t* data, std::size_t available, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t byte = i < available ? data[i] : 0;
            end_[0] = ' ';
            end_[1] = kHexDigits[byte >> 4];
            end_[2] = kHexDigits[byte & 15];
            end_ += 3;
        }
    }
    const char* data() const { return line_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - line_); }

private:
    char line_[512];  // the longest line, 64 CAN FD bytes, takes about 260
    char* end_ = line_;
};

}  // namespace

std::string AscWriter::format_header_date(const DateTime& v) {
    const std::int64_t days = days_from_civil(v.year, v.month, v.day);
    // Days before 1970 give a negative remainder, which the added 7 lifts into range: day -1
    // becomes index 6, "Wed".
    const char* weekday = kWeekdays[((days % 7) + 7) % 7];
    // Hours 0 and 12 both print as 12, told apart by am and pm; 13 prints as 01.
    const int hour12 = v.hour % 12 == 0 ? 12 : v.hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d.%03d %s %04d", weekday,
                  kMonths[(v.month - 1 + 12) % 12], v.day, hour12, v.minute, v.second, v.microsecond / 1000,
                  v.hour < 12 ? "am" : "pm", v.year);
    return text;
}

AscWriter::AscWriter(ReplacingFile& output, AscWriterOptions options)
    : output_(output), start_timestamp_(options.start_timestamp), dated_(options.dated) {
    // The C library requires the buffer to be set before any other operation on the stream, so
    // this stays ahead of the header.
    std::setvbuf(output_.handle(), nullptr, _IOFBF, 1 << 20);
    const DateTime date =
        options.date ? *options.date : platform::local_from_epoch(static_cast<double>(std::time(nullptr)));
    const std::string header = (dated_ ? "date " + format_header_date(date) + "\n" : std::string()) +
                               "base hex  timestamps absolute\nno internal events logged\n";
    put(header.data(), header.size());
}

void AscWriter::put(const char* text, std::size_t size) { output_.write(std::string_view(text, size)); }

void AscWriter::write(const LogMessage& m) {
    if (finished_) throw_io_error(output_.path(), EBADF);
    if (!start_timestamp_) start_timestamp_ = m.timestamp;
    // Checked before the block is opened, so a rejected record leaves no text behind.
    if (m.timestamp < *start_timestamp_)
        throw ValueError(output_.path() + ": 报文时间早于日志起始时间，ASC 文件无法记录");
    if (!started_) {
        started_ = true;
        const std::string line =
            dated_ ? "Begin Triggerblock " + format_header_date(platform::local_from_epoch(*start_timestamp_)) + "\n"
                   : std::string("Begin Triggerblock\n");
        put(line.data(), line.size());
    }
    LineBuilder line;
    line.seconds(m.timestamp - *start_timestamp_);
    line.character(' ');
    const std::string_view direction = m.is_rx ? "Rx" : "Tx";
    const auto channel = static_cast<std::uint32_t>(asc_channel(m));
    const auto identifier = [&] {
        line.hex(m.arbitration_id);
        if (m.is_extended) line.character('x');
    };
    // A record can carry several flags at once, so the order decides: error frames come before
    // remote ones, and a remote frame with the FD flag still gets the classic remote line.
    if (m.is_error_frame && m.is_fd) {
        line.text("CANFD ");
        line.decimal(channel);
        line.character(' ');
        line.text(direction);
        line.text(" ErrorFrame 0 0 0 0");
    } else if (m.is_error_frame) {
        line.decimal(channel);
        line.text(" ErrorFrame");
    } else if (m.is_remote_frame) {
        line.decimal(channel);
        line.character(' ');
        identifier();
        line.character(' ');
        line.text(direction);
        line.text(" r ");
        line.decimal(m.dlc);
    } else if (m.is_fd) {
        // The stated length is the one the DLC stands for, not m.length. Where it is larger,
        // bytes() fills up with zeros: 10 stored bytes under a length of 12 end in " 00 00".
        const std::uint8_t dlc = dlc_for_length(m.length);
        const std::uint8_t length = length_for_dlc(dlc, true);
        line.text("CANFD ");
        line.decimal(channel);
        line.character(' ');
        line.text(direction);
        line.character(' ');
        identifier();
        line.text(m.bitrate_switch ? " 1" : " 0");
        line.text(m.error_state_indicator ? " 1 " : " 0 ");
        line.character(kLowerHexDigits[dlc]);
        line.character(' ');
        line.decimal(length);
        line.bytes(m.bytes.data(), m.length, length);
    } else {
        line.decimal(channel);
        line.character(' ');
        identifier();
        line.character(' ');
        line.text(direction);
        line.text(" d ");
        line.decimal(m.length);
        line.bytes(m.bytes.data(), m.length, m.length);
    }
    line.character('\n');
    put(line.data(), line.size());
}

void AscWriter::finish() {
    if (finished_) return;
    // Set before the write, so a call after a failed one does not try again. Without records no
    // block was opened, and the file keeps only its header.
    finished_ = true;
    if (started_) put("End TriggerBlock\n", 17);
}

}  // namespace tolvane
