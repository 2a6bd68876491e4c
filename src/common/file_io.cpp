#include "common/file_io.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/ascii.hpp"
#include "common/errors.hpp"
#include "common/platform/file_system.hpp"

namespace tolvane {

std::filesystem::path native_path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

void raise_io_error(const std::string& path, int error_number) {
    const std::string message =
        "[Errno " + std::to_string(error_number) + "] " + std::strerror(error_number) + ": '" + path + "'";
    if (error_number == ENOENT) throw FileNotFoundError(message);
    throw IoError(message);
}

FileHandle open_file(const std::string& path, const char* mode) {
    const std::filesystem::path native = native_path(path);
    errno = 0;
    // Not handed to programs this one starts (the update installer among them).
#ifdef _WIN32
    std::wstring wide_mode(mode, mode + std::strlen(mode));
    wide_mode += L'N';
    std::FILE* file = _wfopen(native.c_str(), wide_mode.c_str());
#else
    const std::string close_on_exec_mode = std::string(mode) + 'e';
    std::FILE* file = std::fopen(native.c_str(), close_on_exec_mode.c_str());
#endif
    if (!file) raise_io_error(path, errno ? errno : EIO);
    std::error_code ec;
    if (std::filesystem::is_directory(native, ec)) {
        std::fclose(file);
        raise_io_error(path, EISDIR);
    }
    return FileHandle(file);
}

void seek_file(std::FILE* file, std::uint64_t offset, const std::string& path) {
    errno = 0;
#ifdef _WIN32
    const int failed = _fseeki64(file, static_cast<long long>(offset), SEEK_SET);
#else
    const int failed = fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
    if (failed) raise_io_error(path, errno ? errno : EIO);
}

std::optional<std::uint64_t> file_size(const std::string& path) {
    const std::filesystem::path native = native_path(path);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(native, ec);
    if (ec) raise_io_error(path, ec.value());
    if (std::filesystem::is_directory(status)) raise_io_error(path, EISDIR);
    if (!std::filesystem::is_regular_file(status)) return std::nullopt;  // a FIFO or a device: a stream
    const auto size = std::filesystem::file_size(native, ec);
    if (ec) raise_io_error(path, ec.value());
    return size;
}

bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(native_path(path), ec);
}

bool is_same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(native_path(a), native_path(b), ec);
    return !ec && same;
}

std::string same_file_message(const std::string& output_path) { return "输出文件不能是输入文件：" + output_path; }

void create_parent_folders(const std::string& path) {
    const std::filesystem::path folder = native_path(path).parent_path();
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        const std::u8string text = folder.u8string();
        raise_io_error(std::string(text.begin(), text.end()), ec.value());
    }
}

std::string read_file(const std::string& path) { return *read_file_up_to(path, UINT64_MAX); }

std::optional<std::string> read_file_up_to(const std::string& path, std::uint64_t max_size) {
    if (const std::optional<std::uint64_t> size = file_size(path); size && *size > max_size) return std::nullopt;
    FileHandle file = open_file(path, "rb");
    std::string data;
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (data.size() + got > max_size) return std::nullopt;
        data.append(buffer, got);
    }
    if (std::ferror(file.get())) raise_io_error(path, EIO);
    return data;
}

void close_file(FileHandle& file, const std::string& path) {
    if (std::fflush(file.get()) != 0) {
        const int error_number = errno ? errno : EIO;
        file.reset();
        raise_io_error(path, error_number);
    }
    if (std::fclose(file.release()) != 0) raise_io_error(path, errno ? errno : EIO);
}

void write_file(const std::string& path, std::string_view data) {
    FileHandle file = open_file(path, "wb");
    if (std::fwrite(data.data(), 1, data.size(), file.get()) != data.size()) raise_io_error(path, errno ? errno : EIO);
    if (std::fflush(file.get()) != 0) raise_io_error(path, errno ? errno : EIO);
}

std::string file_name(const std::string& path) { return std::string(platform::path_file_name(path)); }

std::string lower_extension(const std::string& path) {
    const std::string name = file_name(path);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return "";
    return ascii_lower(std::string_view(name).substr(dot));
}

}  // namespace tolvane
