// Writes a large, realistic ASC log and the DBC that describes most of its traffic, for the
// end-to-end decoding benchmark (bench/run_asc_bench.sh).
//
//   generate_log LOG.asc DEFINITION.dbc [--size BYTES[K|M|G]] [--seed N]
//
// The log: a header with a date, two channels, 40 known messages (4 of them CAN FD, one
// multiplexed, some extended) taking ~70 % of the frames, unknown identifiers ~30 %, CAN FD
// lines (12 to 32 bytes) ~10 %, two rare messages (1 frame in 20,000 each), now and then an error frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the DBC first, then appends log lines until the output reaches the requested size. One
// seeded generator supplies time steps, payloads, channels, directions and the choice of message,
// so the same seed and size give the same log. classic_line and fd_line format a frame into the
// Writer, which passes its buffer to the file in blocks of about 4 MiB. write_dbc and the main
// loop take identifiers and kinds from the same small functions, which keeps the log and its DBC
// in step.
constexpr int kMessages = 40;
constexpr std::uint32_t kRarePeriod = 20000;
constexpr int kFdMessageDlc = 13;  // 32 bytes
constexpr int kFdMessageLength = 32;

// Picks messages 9, 19, 29 and 39. None of them is also extended (7, 17, 27, 37), so main can pass
// `false` for extended on CAN FD messages.
bool is_fd_message(int i) { return i % 10 == 9; }
bool is_extended_message(int i) { return i % 10 == 7; }
// Message 12 gets 0x160 and message 17 gets 0x18FF0011. The highest standard identifier is 0x238,
// clear of the 0x500 and 0x7E0 ranges that main uses for unknown and rare frames.
std::uint32_t message_id(int i) { return is_extended_message(i) ? 0x18FF0000u + i : 0x100u + 8u * i; }
std::string six_digits(std::uint64_t value) {
    // Holds six digits and the terminator, as the caller passes a remainder below 1,000,000.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06llu", static_cast<unsigned long long>(value));
    return digits;
}
std::string message_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "Msg%02d", i);
    return name;
}

// Xorshift generator. The state must not be zero, since zero would only ever produce zero; main
// sets the lowest bit of a given seed for that reason, so seeds 4 and 5 yield the same log.
// `below` reduces the upper 32 bits modulo n to 0..n-1, so n must not be zero.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((next() >> 32) % n); }
};

// A large output buffer with the few formatting steps the lines need.
class Writer {
public:
    // The extra 1,024 bytes take the line that crosses the capacity, because flushing waits for
    // the end of a line; without them that line would make the string reallocate.
    explicit Writer(std::FILE* file) : file_(file) { buffer_.reserve(kCapacity + 1024); }
    ~Writer() { flush(); }
    void text(const char* s) { buffer_.append(s); }
    void text(const std::string& s) { buffer_.append(s); }
    // The first argument is a buffer offset taken with mark(), and the width counts from there.
    // The offset stays valid while a line is being built because only end_line flushes. Text
    // already past the width is left as it is.
    void pad_to(std::size_t line_start_column, std::size_t width) {
        while (buffer_.size() - line_start_column < width) buffer_.push_back(' ');
    }
    std::size_t mark() const { return buffer_.size(); }
    void hex_byte(std::uint8_t b) {
        static const char digits[] = "0123456789ABCDEF";
        buffer_.push_back(digits[b >> 4]);
        buffer_.push_back(digits[b & 15]);
    }
    void hex(std::uint32_t value, bool lower) {
        char s[16];
        std::snprintf(s, sizeof s, lower ? "%x" : "%X", value);
        buffer_.append(s);
    }
    void number(std::uint64_t value) { buffer_.append(std::to_string(value)); }
    // Seconds with six decimals, right-aligned in 11 columns, as loggers write them.
    void timestamp(std::uint64_t microseconds) {
        char s[32];
        // 180 microseconds becomes "0.000180" behind three blanks. From 10,000 seconds on the text
        // is wider than 11 columns and is written whole.
        std::snprintf(s, sizeof s, "%11s",
                      (std::to_string(microseconds / 1000000) + "." + six_digits(microseconds % 1000000)).c_str());
        buffer_.append(s);
    }
    void end_line() {
        buffer_.push_back('\n');
        if (buffer_.size() >= kCapacity) flush();
    }
    // Includes bytes still in the buffer, so the size check in main does not depend on when the
    // last flush happened.
    std::uint64_t written() const { return written_ + buffer_.size(); }
    void flush() {
        if (buffer_.empty()) return;
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            std::perror("write");
            std::exit(1);
        }
        written_ += buffer_.size();
        buffer_.clear();
    }

private:
    static constexpr std::size_t kCapacity = 1 << 22;
    std::FILE* file_;
    std::string buffer_;
    std::uint64_t written_ = 0;
};

void write_dbc(const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::perror(path);
        std::exit(1);
    }
    std::fprintf(file, "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: ECU Gateway\n\n");
    for (int i = 0; i < kMessages; ++i) {
        // DBC files mark an extended identifier by setting bit 31 of the message number.
        const std::uint32_t raw_id = message_id(i) | (is_extended_message(i) ? 0x80000000u : 0u);
        std::fprintf(file, "BO_ %u %s: %d ECU\n", raw_id, message_name(i).c_str(),
                     is_fd_message(i) ? kFdMessageLength : 8);
        std::fprintf(file, " SG_ Speed : 0|16@1+ (0.125,0) [0|8191.875] \"rpm\" Gateway\n");
        std::fprintf(file, " SG_ Temp : 16|8@1- (1,-40) [-168|87] \"degC\" Gateway\n");
        // `@0` is big-endian order, where the start bit is the most significant one: bit 39 is the
        // top bit of byte 4, so the signal fills bytes 4 and 5.
        std::fprintf(file, " SG_ Torque : 39|16@0- (0.01,0) [-327.68|327.67] \"Nm\" Gateway\n");
        // Message 5 is the multiplexed one: Mode sits in the high four bits of byte 7, and Level
        // is present only when Mode is 1.
        if (i == 5) {
            std::fprintf(file, " SG_ Mode M : 60|4@1+ (1,0) [0|15] \"\" Gateway\n");
            std::fprintf(file, " SG_ Level m1 : 48|12@1+ (0.5,0) [0|2047.5] \"\" Gateway\n");
        } else {
            std::fprintf(file, " SG_ Level : 48|12@1+ (0.5,0) [0|2047.5] \"\" Gateway\n");
        }
        if (is_fd_message(i)) std::fprintf(file, " SG_ Energy : 160|32@1+ (0.001,0) [0|4294967.295] \"kJ\" Gateway\n");
        std::fprintf(file, "\n");
    }
    // 2016 and 2017 are 0x7E0 and 0x7E1, the identifiers main writes for the rare frames.
    std::fprintf(file, "BO_ 2016 RareEvent: 8 ECU\n SG_ Code : 0|16@1+ (1,0) [0|65535] \"\" Gateway\n\n");
    std::fprintf(file, "BO_ 2017 RareStatus: 8 ECU\n SG_ Flag : 0|8@1+ (1,0) [0|255] \"\" Gateway\n\n");
    std::fclose(file);
}

// Reads a number, fractions included, and scales it by an optional binary suffix: "1.5M" gives
// 1,572,864. Any other suffix is ignored and the number counts as bytes.
std::uint64_t parse_size(const char* text) {
    char* end = nullptr;
    double value = std::strtod(text, &end);
    switch (*end) {
        case 'G':
        case 'g': value *= 1024.0 * 1024 * 1024; break;
        case 'M':
        case 'm': value *= 1024.0 * 1024; break;
        case 'K':
        case 'k': value *= 1024.0; break;
        default: break;
    }
    return static_cast<std::uint64_t>(value);
}

void classic_line(Writer& out, std::uint64_t time_us, int channel, std::uint32_t id, bool extended,
                  const std::uint8_t* data, int length, bool rx) {
    const std::size_t start = out.mark();
    out.timestamp(time_us);
    out.text(" ");
    out.number(channel);
    out.text("  ");
    out.hex(id, false);
    if (extended) out.text("x");
    // Puts the direction in the same column for short and long identifiers; even an extended one
    // ends at column 24.
    out.pad_to(start, 32);
    out.text(rx ? "Rx   d " : "Tx   d ");
    out.number(length);
    for (int b = 0; b < length; ++b) {
        out.text(" ");
        out.hex_byte(data[b]);
    }
    out.end_line();
}

// Payload length by CAN FD length code. Up to 8 the code is the length itself, then the steps
// widen: code 10 means 16 bytes and code 13 means 32.
constexpr int kFdDataLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

void fd_line(Writer& out, std::uint64_t time_us, int channel, std::uint32_t id, bool extended, const std::string& name,
             int dlc, const std::uint8_t* data, bool rx) {
    const std::size_t start = out.mark();
    out.timestamp(time_us);
    out.text(" CANFD ");
    out.pad_to(start, 21);
    out.number(channel);
    out.text(rx ? " Rx        " : " Tx        ");
    out.hex(id, true);
    if (extended) out.text("x");
    out.text("  ");
    if (!name.empty()) out.text(name);
    // Unknown frames come without a name, and the padding keeps the fields after it in the same
    // column either way.
    out.pad_to(start, 52);
    out.text(" 1 0 ");
    // The code is written in hex and the length after it in decimal, so 32 bytes appear as "d 32".
    out.hex(static_cast<std::uint32_t>(dlc), true);
    out.text(" ");
    const int length = kFdDataLengths[dlc];
    out.number(static_cast<std::uint64_t>(length));
    for (int b = 0; b < length; ++b) {
        out.text(" ");
        out.hex_byte(data[b]);
    }
    // Trailing statistics the logger writes after the payload (duration, bit count).
    out.text("   130000  130");
    out.end_line();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LOG.asc DEFINITION.dbc [--size BYTES[K|M|G]] [--seed N]\n", argv[0]);
        return 2;
    }
    std::uint64_t size = 1ull << 30;
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    // Options are read in pairs of name and value; a name without a value at the end is not looked
    // at.
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0)
            size = parse_size(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = std::strtoull(argv[i + 1], nullptr, 10) | 1;
    }

    write_dbc(argv[2]);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    // The Writer already collects large blocks, so stdio buffering would add nothing but another
    // copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    Writer out(file);
    out.text("date Wed Aug 23 10:23:45.123 am 2023\n");
    out.text("base hex  timestamps absolute\n");
    out.text("internal events logged\n");
    out.text("// version 13.0.0\n");
    out.text("Begin Triggerblock Wed Aug 23 10:23:45.123 am 2023\n");
    out.text("   0.000000 Start of measurement\n");

    Random random{seed};
    std::uint8_t data[64];
    std::uint64_t time_us = 0;
    std::uint64_t lines = 0;
    std::uint64_t fd_lines = 0;
    std::uint64_t unknown_frames = 0;
    while (out.written() < size) {
        // Steps of 150 to 349 microseconds keep the timestamps strictly rising.
        time_us += 150 + random.below(200);
        for (auto& byte : data) byte = static_cast<std::uint8_t>(random.next() >> 56);
        const int channel = 1 + static_cast<int>(random.below(2));
        const bool rx = random.below(10) != 0;
        ++lines;
        if (lines % kRarePeriod == 0) {
            classic_line(out, time_us, channel, 0x7E0, false, data, 8, rx);
            continue;
        }
        if (lines % kRarePeriod == kRarePeriod / 2) {
            classic_line(out, time_us, channel, 0x7E1, false, data, 8, rx);
            continue;
        }
        if (lines % 100003 == 0) {
            out.timestamp(time_us);
            out.text(" 1  ErrorFrame");
            out.end_line();
            continue;
        }
        // Picks 0 to 2 are unknown CAN FD frames (3 %). Known messages take 70 %, and 4 in 40 of
        // them are CAN FD (7 %), which makes about 10 % together.
        const std::uint32_t pick = random.below(100);
        if (pick < 30) {  // unknown traffic; one in ten of it CAN FD
            ++unknown_frames;
            const bool extended = random.below(4) == 0;
            const std::uint32_t id = extended ? 0x1CFF0000u + random.below(256) : 0x500u + random.below(256);
            if (pick < 3) {
                ++fd_lines;
                fd_line(out, time_us, channel, id, extended, "", 9 + static_cast<int>(random.below(5)), data, rx);
            } else {
                classic_line(out, time_us, channel, id, extended, data, 8, rx);
            }
            continue;
        }
        const int message = static_cast<int>(random.below(kMessages));
        if (is_fd_message(message)) {
            ++fd_lines;
            fd_line(out, time_us, channel, message_id(message), false, message_name(message), kFdMessageDlc, data, rx);
        } else {
            // Replaces the high half of byte 7 with Mode 0 or 1, so about half of these frames
            // carry Level: 0xA7 becomes 0x07 or 0x17. The low half belongs to Level and stays.
            if (message == 5) data[7] = static_cast<std::uint8_t>((data[7] & 0x0F) | ((random.below(2)) << 4));
            classic_line(out, time_us, channel, message_id(message), is_extended_message(message), data, 8, rx);
        }
    }
    out.text("End TriggerBlock\n");
    // Must come before fclose. The Writer's destructor flushes too, but runs after the file is
    // closed and therefore has to find an empty buffer.
    out.flush();
    std::fclose(file);
    std::fprintf(stderr, "%s: %llu lines, %.1f %% CAN FD, %.1f %% unknown identifiers, %.1f MB\n", argv[1],
                 static_cast<unsigned long long>(lines), 100.0 * fd_lines / lines, 100.0 * unknown_frames / lines,
                 out.written() / 1e6);
    return 0;
}
