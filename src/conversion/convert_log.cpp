#include "conversion/convert_log.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/local_time.hpp"
#include "common/platform/processors.hpp"
#include "common/replacing_file.hpp"
#include "conversion/conversion_formats.hpp"
#include "log_readers/asc_writer.hpp"
#include "log_readers/blf_frames.hpp"
#include "log_readers/blf_reader.hpp"
#include "log_readers/blf_writer.hpp"

namespace tolvane {
namespace {

// The fastest deflate level: converting twice as fast is worth a file about 5 % larger.
constexpr int kConversionCompressionLevel = 1;

// Messages between two questions whether to stop: often enough to stop within a
// millisecond, seldom enough to cost nothing.
constexpr std::uint64_t kStopCheckInterval = 1024;

// Compression is most of the work of writing BLF; a few cores share it, the reader keeps one.
unsigned conversion_compression_threads() { return std::clamp(platform::available_processors(), 1u, 4u); }

// The writable format of an output already checked by convert_log.
const LogFormat& output_format(const std::string& output_path) {
    const LogFormat* format = find_conversion_output_format(output_path);
    if (!format) throw ValueError(kUnsupportedConversionFormat, {kUnsupportedConversionFormatKey});
    return *format;
}

void stop_if_requested(const StopRequested& stop_requested) {
    if (stop_requested && stop_requested()) throw ConversionStopped("转换已取消");
}

// Where the written log starts: the time stamp its times count from (`start`, in the
// source's time) and the seconds that move every message for an ASC output.
struct Timing {
    double start = 0.0;
    double offset = 0.0;
    std::optional<DateTime> date;  // an ASC output's recording start, for its "date" line
    // The recording start that the output names and the source time stamp it stands for:
    // every message's date, that start plus its time from it, must be one the report shows.
    std::optional<DateTime> named_start;
    double named_start_timestamp = 0.0;

    void check_date(double timestamp) const {
        if (!named_start) return;
        const double seconds = timestamp - named_start_timestamp;
        if (!is_representable_after(*named_start, seconds)) throw_absolute_time_range(seconds, *named_start);
    }
};

// Seconds from the epoch beyond which no local reading is a date of the years 1 to 9999
// (a little more than the whole range, so that the date check names the start it gives).
constexpr double kDatedRange = 3e11;

// A BLF output names the local reading of its start, to the millisecond.
Timing blf_output_timing(double earliest) {
    Timing timing{earliest, 0.0, std::nullopt};
    timing.named_start_timestamp = std::floor(earliest * 1000.0) / 1000.0;
    if (!(std::fabs(timing.named_start_timestamp) < kDatedRange))
        throw_absolute_time_range(timing.named_start_timestamp, DateTime{});
    timing.named_start = platform::local_from_epoch(timing.named_start_timestamp);
    return timing;
}

// A BLF source's recording start for its earliest message, chosen by the BLF rules, and
// the offset that makes that message carry it. A BLF log whose header names no valid
// recording start has times that count from an unknown instant: no date for the ASC.
Timing asc_output_timing(const std::string& source_path, double earliest) {
    if (!BlfReader(source_path).header().has_start_time) return {earliest, 0.0, std::nullopt};
    if (!(std::fabs(earliest) < kDatedRange)) throw_absolute_time_range(earliest, DateTime{});
    const DateTime start = blf_timestamp_to_datetime(earliest, parse_blf_application_id(source_path), source_path);
    // The local reading leaves every time as it is, without a rounding remainder.
    const double offset =
        start == platform::local_from_epoch(earliest) ? 0.0 : platform::epoch_from_local(start) - earliest;
    return {earliest, offset, start, start, earliest};
}

// A source timed absolutely (an MF4 log: its start read as local time plus its own times, or
// merged parts): the local reading of the earliest message starts an ASC output.
Timing absolute_asc_timing(double earliest) {
    if (!(std::fabs(earliest) < kDatedRange)) throw_absolute_time_range(earliest, DateTime{});
    const DateTime start = platform::local_from_epoch(earliest);
    return {earliest, 0.0, start, start, earliest};
}

// Hands `message` and every further message of `source` to `writer`, moved by the offset,
// and returns their count; or none as soon as a message comes before the start, which is
// then left in `message`.
template <typename Writer>
std::optional<std::uint64_t> copy_messages(LogMessageSource& source, LogMessage& message, Writer& writer,
                                           const Timing& timing, const StopRequested& stop_requested) {
    std::uint64_t count = 0;
    do {
        if (message.timestamp < timing.start) return std::nullopt;
        timing.check_date(message.timestamp);
        if (timing.offset != 0.0) message.timestamp += timing.offset;
        writer.write(message);
        if (++count % kStopCheckInterval == 0) stop_if_requested(stop_requested);
    } while (source.next(message));
    writer.finish();
    return count;
}

// The earliest time stamp of `message` and of every message after it.
double earliest_time(LogMessageSource& source, LogMessage& message, const StopRequested& stop_requested) {
    double earliest = message.timestamp;
    for (std::uint64_t count = 1; source.next(message); ++count) {
        earliest = std::min(earliest, message.timestamp);
        if (count % kStopCheckInterval == 0) stop_if_requested(stop_requested);
    }
    return earliest;
}

// One attempt at writing the whole output, under a temporary name beside it that replaces
// the output only once complete. None when the source holds a message before `start`.
std::optional<std::uint64_t> write_output(const std::string& output_path, LogMessageSource& source, LogMessage& message,
                                          const Timing& timing, const StopRequested& stop_requested) {
    ReplacingFile output(output_path, "wb");
    std::optional<std::uint64_t> count;
    switch (output_format(output_path).id) {
        case LogFormatId::blf: {
            BlfWriter writer(output, {.compression_level = kConversionCompressionLevel,
                                      .compression_threads = conversion_compression_threads(),
                                      .start_timestamp = timing.start});
            count = copy_messages(source, message, writer, timing, stop_requested);
            break;
        }
        case LogFormatId::asc: {
            AscWriter writer(output, {.date = timing.date,
                                      .start_timestamp = timing.start + timing.offset,
                                      .dated = timing.date.has_value()});
            count = copy_messages(source, message, writer, timing, stop_requested);
            break;
        }
        case LogFormatId::mf4: throw ValueError(kUnsupportedConversionFormat, {kUnsupportedConversionFormatKey});
    }
    if (!count) return std::nullopt;
    stop_if_requested(stop_requested);
    output.commit();
    return count;
}

Timing timing_for(const std::string& source_path, const std::string& output_path, double earliest) {
    const LogFormatId output = output_format(output_path).id;
    if (output != LogFormatId::asc) return blf_output_timing(earliest);
    const LogFormat* source = find_conversion_source_format(source_path);
    if (source && source->id == LogFormatId::blf) return asc_output_timing(source_path, earliest);
    return absolute_asc_timing(earliest);
}

void throw_no_messages(const std::string& name) {
    throw ValueError(name + " 中没有可转换的 CAN 报文", {"conversion_no_messages", {{"name", name}}});
}

// The conversion of a checked request: `open` opens the source's messages (once more when
// an early message turns up late), `name` names the source in messages, and `timing_at`
// gives the output's timing for its earliest time stamp.
std::uint64_t convert_checked(const std::function<LogMessageSourcePtr()>& open, const std::string& name,
                              const std::function<Timing(double)>& timing_at, const std::string& output_path,
                              const StopRequested& stop_requested) {
    LogMessageSourcePtr source = open();
    LogMessage message;
    if (!source->next(message)) throw_no_messages(name);

    create_parent_folders(output_path);
    // Most logs are in time order, so the first message starts the output. When an earlier
    // one turns up, the output starts again from the earliest message of the whole source.
    if (const auto count = write_output(output_path, *source, message, timing_at(message.timestamp), stop_requested))
        return *count;
    const double earliest = earliest_time(*source, message, stop_requested);
    source = open();
    if (!source->next(message)) throw_no_messages(name);
    const auto count = write_output(output_path, *source, message, timing_at(earliest), stop_requested);
    if (!count) throw ValueError(name + " 在转换期间被修改", {"conversion_source_changed", {{"name", name}}});
    return *count;
}

void check_source_file(const std::string& source_path, const std::string& output_path) {
    if (!is_regular_file(source_path))
        throw FileNotFoundError("找不到源日志文件：" + source_path,
                                {"conversion_source_missing", {{"path", source_path}}});
    if (is_same_file(source_path, output_path)) throw_output_is_input(output_path);
}

}  // namespace

std::uint64_t convert_log(const std::string& source_path, const std::string& output_path,
                          const StopRequested& stop_requested, const ProgressCallback& progress) {
    const LogFormat* source_format = find_conversion_source_format(source_path);
    const LogFormat* output_format = find_conversion_output_format(output_path);
    if (!source_format || !output_format)
        throw ValueError(kUnsupportedConversionFormat, {kUnsupportedConversionFormatKey});
    if (source_format == output_format)
        throw ValueError("源文件和输出文件必须使用不同格式", {"conversion_same_format"});
    check_source_file(source_path, output_path);
    return convert_checked([&] { return open_log_messages(source_path, progress); }, file_name(source_path),
                           [&](double earliest) { return timing_for(source_path, output_path, earliest); }, output_path,
                           stop_requested);
}

std::uint64_t convert_logs(const std::vector<std::string>& source_paths, const std::string& output_path,
                           const StopRequested& stop_requested, const ProgressCallback& progress) {
    if (source_paths.size() == 1) return convert_log(source_paths.front(), output_path, stop_requested, progress);
    const LogFormat* output_format = find_conversion_output_format(output_path);
    bool known = output_format != nullptr && !source_paths.empty();
    for (const std::string& source_path : source_paths) known = known && find_conversion_source_format(source_path);
    if (!known) throw ValueError(kUnsupportedConversionFormat, {kUnsupportedConversionFormatKey});
    // Parts of the output's own format are fine here: joining them is the work asked for.
    for (const std::string& source_path : source_paths) check_source_file(source_path, output_path);
    const bool asc_output = output_format->id == LogFormatId::asc;
    // The parts' times are absolute: the local reading of the earliest starts an ASC output.
    return convert_checked(
        [&] { return open_merged_messages(source_paths); }, file_name(source_paths.front()),
        [&](double earliest) { return asc_output ? absolute_asc_timing(earliest) : blf_output_timing(earliest); },
        output_path, stop_requested);
}

}  // namespace tolvane
