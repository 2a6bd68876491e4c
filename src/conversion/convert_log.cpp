#include "conversion/convert_log.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/local_time.hpp"
#include "common/platform/processors.hpp"
#include "conversion/conversion_formats.hpp"
#include "log_readers/asc_writer.hpp"
#include "log_readers/blf_frames.hpp"
#include "log_readers/blf_writer.hpp"

namespace tolvane {
namespace {

// The fastest deflate level: converting twice as fast is worth a file about 5 % larger.
constexpr int kConversionCompressionLevel = 1;

// Compression is most of the work of writing BLF; a few cores share it, the reader keeps one.
unsigned conversion_compression_threads() { return std::clamp(platform::available_processors(), 1u, 4u); }

bool is_log_extension(const std::string& extension) {
    return extension == ASC_EXTENSION || extension == BLF_EXTENSION;
}

// Hands `message` and every further message of `source` to `writer`, moved by `offset`
// seconds. On a failure the writer's destructor finishes the output before the failure
// reaches the caller, so the messages written before it stay readable.
template <typename Writer>
std::uint64_t copy_messages(LogMessageSource& source, LogMessage& message, Writer& writer, double offset) {
    std::uint64_t count = 0;
    do {
        if (offset != 0.0) message.timestamp += offset;
        writer.write(message);
        ++count;
    } while (source.next(message));
    writer.finish();
    return count;
}

void seek(std::FILE* file, long offset, int origin, const std::string& path) {
    if (std::fseek(file, offset, origin) != 0) throw_io_error(path, errno ? errno : EIO);
}

// Replaces the writer's provisional "date" line by the recording start time of the BLF
// source and returns the offset that makes the first message carry that time.
double date_asc_output(AscWriter& writer, const std::string& source_path, const std::string& output_path,
                       double first_timestamp) {
    const std::optional<int> application_id = parse_blf_application_id(source_path);
    std::FILE* file = writer.file();
    seek(file, 0, SEEK_SET, output_path);
    const DateTime start = blf_timestamp_to_datetime(first_timestamp, application_id, source_path);
    // The local reading leaves every time as it is, without a rounding remainder.
    const double offset =
        start == platform::local_from_epoch(first_timestamp) ? 0.0 : platform::epoch_from_local(start) - first_timestamp;
    // The header date has one fixed width, so the new line covers the old one exactly.
    const std::string line = "date " + AscWriter::format_header_date(start) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) throw_io_error(output_path, errno ? errno : EIO);
    seek(file, 0, SEEK_END, output_path);
    return offset;
}

}  // namespace

std::uint64_t convert_log(const std::string& source_path, const std::string& output_path) {
    const std::string source_extension = lower_extension(source_path);
    const std::string output_extension = lower_extension(output_path);
    if (!is_log_extension(source_extension) || !is_log_extension(output_extension))
        throw ValueError(UNSUPPORTED_CONVERSION_FORMAT);
    if (source_extension == output_extension) throw ValueError("源文件和输出文件必须使用不同格式");
    if (!is_regular_file(source_path)) throw FileNotFoundError("找不到源日志文件：" + source_path);

    const LogMessageSourcePtr source = open_log_messages(source_path);
    LogMessage message;
    if (!source->next(message)) throw ValueError(file_name(source_path) + " 中没有可转换的 CAN 报文");

    create_parent_folders(output_path);
    if (output_extension == BLF_EXTENSION) {
        BlfWriter writer(output_path, {.compression_level = kConversionCompressionLevel,
                                       .compression_threads = conversion_compression_threads()});
        return copy_messages(*source, message, writer, 0.0);
    }
    AscWriter writer(output_path);
    const double offset = date_asc_output(writer, source_path, output_path, message.timestamp);
    return copy_messages(*source, message, writer, offset);
}

}  // namespace tolvane
