#include "log_readers/asc_writer.hpp"

#include <cerrno>
#include <cinttypes>
#include <ctime>

#include "common/platform/local_time.hpp"

namespace tolvane {
namespace {

constexpr const char* kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // from 1970-01-01
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int asc_channel(const LogMessage& m) { return m.channel.value_or(0) + 1; }

// " AA BB ..." for `count` bytes of `data`, zero bytes beyond `available`.
char* put_hex(char* out, const std::uint8_t* data, std::size_t available, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = i < available ? data[i] : 0;
        *out++ = ' ';
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 15];
    }
    return out;
}

}  // namespace

std::string AscWriter::format_header_date(const DateTime& v) {
    const std::int64_t days = days_from_civil(v.year, v.month, v.day);
    const char* weekday = kWeekdays[((days % 7) + 7) % 7];
    const int hour12 = v.hour % 12 == 0 ? 12 : v.hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d.%03d %s %04d", weekday,
                  kMonths[(v.month - 1 + 12) % 12], v.day, hour12, v.minute, v.second, v.microsecond / 1000,
                  v.hour < 12 ? "am" : "pm", v.year);
    return text;
}

AscWriter::AscWriter(std::string path) : path_(std::move(path)) {
    file_ = open_file(path_, "wb");
    std::setvbuf(file_.get(), nullptr, _IOFBF, 1 << 20);
    const auto now = static_cast<double>(std::time(nullptr));
    const std::string header = "date " + format_header_date(platform::local_from_epoch(now)) +
                               "\nbase hex  timestamps absolute\nno internal events logged\n";
    put(header.data(), header.size());
}

AscWriter::~AscWriter() {
    try {
        finish();
    } catch (...) {
    }
}

void AscWriter::put(const char* text, std::size_t size) {
    if (!file_) raise_io_error(path_, EBADF);
    if (std::fwrite(text, 1, size, file_.get()) != size) raise_io_error(path_, errno ? errno : EIO);
}

void AscWriter::write(const LogMessage& m) {
    if (!started_) {
        started_ = true;
        first_timestamp_ = m.timestamp;
        const std::string line =
            "Begin Triggerblock " + format_header_date(platform::local_from_epoch(m.timestamp)) + "\n";
        put(line.data(), line.size());
    }
    char line[512];
    const double time = m.timestamp - first_timestamp_;
    const int channel = asc_channel(m);
    const char* direction = m.is_rx ? "Rx" : "Tx";
    const char* extended = m.is_extended ? "x" : "";
    int n;
    if (m.is_error_frame && m.is_fd) {
        n = std::snprintf(line, sizeof line, "%.6f CANFD %d %s ErrorFrame 0 0 0 0\n", time, channel, direction);
    } else if (m.is_error_frame) {
        n = std::snprintf(line, sizeof line, "%.6f %d ErrorFrame\n", time, channel);
    } else if (m.is_remote_frame) {
        n = std::snprintf(line, sizeof line, "%.6f %d %" PRIX32 "%s %s r %u\n", time, channel, m.arbitration_id,
                          extended, direction, static_cast<unsigned>(m.dlc));
    } else if (m.is_fd) {
        const std::uint8_t dlc = dlc_for_length(m.length);
        const std::uint8_t length = length_for_dlc(dlc, true);
        n = std::snprintf(line, sizeof line, "%.6f CANFD %d %s %" PRIX32 "%s %d %d %x %u", time, channel, direction,
                          m.arbitration_id, extended, m.bitrate_switch ? 1 : 0, m.error_state_indicator ? 1 : 0,
                          static_cast<unsigned>(dlc), static_cast<unsigned>(length));
        char* end = put_hex(line + n, m.bytes.data(), m.length, length);
        *end++ = '\n';
        n = static_cast<int>(end - line);
    } else {
        n = std::snprintf(line, sizeof line, "%.6f %d %" PRIX32 "%s %s d %u", time, channel, m.arbitration_id,
                          extended, direction, static_cast<unsigned>(m.length));
        char* end = put_hex(line + n, m.bytes.data(), m.length, m.length);
        *end++ = '\n';
        n = static_cast<int>(end - line);
    }
    put(line, static_cast<std::size_t>(n));
}

void AscWriter::finish() {
    if (!file_) return;
    try {
        if (started_) put("End TriggerBlock\n", 17);
    } catch (...) {
        file_.reset();
        throw;
    }
    close_file(file_, path_);
}

}  // namespace tolvane
