/*
 * Connects UTF-8 path strings to C stdio and std::filesystem and turns their failures into the
 * program's exceptions. Paths pass through native_path on their way to the system, and system
 * errors end in throw_io_error, which builds the message and the keyed meaning from one error
 * number. FileHandle owns an open stream. read_file_up_to and write_file let it close the stream
 * silently, while close_file is for callers who must learn whether closing failed.
 */
#include "common/file_io.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/ascii.hpp"
#include "common/errors.hpp"
#include "common/platform/file_system.hpp"
#include "common/platform/system_cause_of.hpp"
#include "common/system_cause.hpp"

namespace tolvane {

// The u8string type tells std::filesystem that the bytes are UTF-8; plain chars would be read in
// the narrow encoding on Windows.
std::filesystem::path native_path(std::string_view path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string utf8_path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void throw_io_error(const std::string& path, int error_number) {
    std::string system_text = errno_text(error_number);
    // Built before the next line, which moves system_text away.
    const std::string message = system_text + ": '" + path + "'";
    KeyedText meaning = system_failure_meaning(platform::cause_of_errno(error_number), path, std::move(system_text));
    if (error_number == ENOENT) throw FileNotFoundError(message, std::move(meaning));
    throw IoError(message, std::move(meaning));
}

FileHandle open_file(const std::string& path, const char* mode) {
    const std::filesystem::path native = native_path(path);
    errno = 0;
    // Not handed to programs this one starts (the update installer among them).
    std::FILE* file = platform::open_stdio_file(native, mode);
    if (!file) throw_io_error(path, errno ? errno : EIO);
    std::error_code ec;
    // On POSIX a folder opens for reading without complaint and fails only at the first read, so
    // it is turned away here.
    if (std::filesystem::is_directory(native, ec)) {
        std::fclose(file);
        throw_io_error(path, EISDIR);
    }
    return FileHandle(file);
}

void seek_file(std::FILE* file, std::uint64_t offset, const std::string& path) {
    errno = 0;
    const int failed = platform::seek_stdio_file(file, offset);
    if (failed) throw_io_error(path, errno ? errno : EIO);
}

std::optional<std::uint64_t> file_size(const std::string& path) {
    const std::filesystem::path native = native_path(path);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(native, ec);
    if (ec) throw_io_error(path, ec.value());
    if (std::filesystem::is_directory(status)) throw_io_error(path, EISDIR);
    if (!std::filesystem::is_regular_file(status)) return std::nullopt;  // a FIFO or a device: a stream
    const auto size = std::filesystem::file_size(native, ec);
    if (ec) throw_io_error(path, ec.value());
    return size;
}

bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(native_path(path), ec);
}

bool is_same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    // An output that does not exist yet counts as a different file, whether equivalent reports
    // that as an error or as false.
    const bool same = std::filesystem::equivalent(native_path(a), native_path(b), ec);
    return !ec && same;
}

std::string same_file_message(const std::string& output_path) { return "输出文件不能是输入文件：" + output_path; }

void throw_output_is_input(const std::string& output_path) {
    throw ValueError(same_file_message(output_path), {"output_is_input", {{"path", output_path}}});
}

void create_parent_folders(const std::string& path) {
    const std::filesystem::path folder = native_path(path).parent_path();
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        throw_io_error(utf8_path_text(folder), ec.value());
    }
}

// With the largest 64-bit limit neither size check can trip, so the optional holds a value here.
std::string read_file(const std::string& path) { return *read_file_up_to(path, UINT64_MAX); }

std::optional<std::string> read_file_up_to(const std::string& path, std::uint64_t max_size) {
    if (const std::optional<std::uint64_t> size = file_size(path); size && *size > max_size) return std::nullopt;
    FileHandle file = open_file(path, "rb");
    std::string data;
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // Needed for streams and for files that grew after the size check. With a limit of 100000,
        // a stream's first 65536 bytes are kept; a second full block would make 131072, so the
        // result is none.
        if (data.size() + got > max_size) return std::nullopt;
        data.append(buffer, got);
    }
    if (std::ferror(file.get())) throw_io_error(path, EIO);
    return data;
}

void close_file(FileHandle& file, const std::string& path) {
    if (std::fflush(file.get()) != 0) {
        // Saved before reset, because closing may change errno.
        const int error_number = errno ? errno : EIO;
        file.reset();
        throw_io_error(path, error_number);
    }
    // release empties the handle first, so FileCloser cannot close the stream a second time even
    // when fclose fails.
    if (std::fclose(file.release()) != 0) throw_io_error(path, errno ? errno : EIO);
}

void write_file(const std::string& path, std::string_view data) {
    FileHandle file = open_file(path, "wb");
    if (std::fwrite(data.data(), 1, data.size(), file.get()) != data.size()) throw_io_error(path, errno ? errno : EIO);
    // Data may still sit in stdio's buffer, and FileCloser ignores what fclose returns, so a full
    // disk could go unnoticed without this flush.
    if (std::fflush(file.get()) != 0) throw_io_error(path, errno ? errno : EIO);
}

std::string file_name(const std::string& path) { return std::string(platform::path_file_name(path)); }

std::string last_extension(std::string_view path) {
    const std::string_view name = platform::path_file_name(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    // "a.tar.gz" has its last dot at 5 and gives ".gz".
    return std::string(name.substr(dot));
}

std::string lower_extension(std::string_view path) { return ascii_lower(last_extension(path)); }

}  // namespace tolvane
