#pragma once
// Opening files by UTF-8 path, with failures mapped to the program's error kinds.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept {
        if (file) std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The file system's own form of a UTF-8 path (wide on Windows), and back.
std::filesystem::path native_path(std::string_view path);
std::string utf8_path_text(const std::filesystem::path& path);

// Opens `path` (UTF-8) with a C stdio mode. A missing file raises FileNotFoundError,
// any other failure IoError; both messages name the path as given.
FileHandle open_file(const std::string& path, const char* mode);

// Moves to byte `offset` of an open file (any size); raises IoError for `path` on failure.
void seek_file(std::FILE* file, std::uint64_t offset, const std::string& path);

// Size of the file in bytes, or none for what has no size to read in advance (a FIFO,
// a device); raises like open_file.
std::optional<std::uint64_t> file_size(const std::string& path);

// Whether `path` names an existing regular file (links followed); never raises.
bool is_regular_file(const std::string& path);

// Whether `a` and `b` name one existing file, links followed (the same device and
// inode), so that writing one would destroy the other; never raises.
bool is_same_file(const std::string& a, const std::string& b);

// The value error's message for an output that is one of the inputs.
std::string same_file_message(const std::string& output_path);

// Raises that value error, keyed "output_is_input" with the path, for an output that is one
// of the inputs (see is_same_file).
[[noreturn]] void throw_output_is_input(const std::string& output_path);

// Creates the folder that holds `path`, with all missing parents; an existing folder is
// fine. Raises the IoError that the system gives, naming the folder.
void create_parent_folders(const std::string& path);

// Reads a whole file into memory (for small inputs such as definition files).
std::string read_file(const std::string& path);

// Reads a whole file into memory, or gives none as soon as it proves longer than
// `max_size` bytes (streams included, whose size is known only at their end).
std::optional<std::string> read_file_up_to(const std::string& path, std::uint64_t max_size);

// Flushes and closes `file`, raising IoError for `path` when either fails; the handle
// is empty afterwards in both cases.
void close_file(FileHandle& file, const std::string& path);

// Writes `data` to `path`, replacing it; raises IoError on failure.
void write_file(const std::string& path, std::string_view data);

// The final component of a path ("dir/log.asc" -> "log.asc"), split as the platform does.
std::string file_name(const std::string& path);

// The last extension of the final component, with its dot and as written (".DBC"), or ""
// when there is none: a name that starts with its only dot (".profile") or ends with a dot
// ("log.") has none.
std::string last_extension(std::string_view path);

// The last extension in lower case (".dbc"), by the same rule.
std::string lower_extension(std::string_view path);

// Raises the IoError or FileNotFoundError that errno describes for `path`.
[[noreturn]] void throw_io_error(const std::string& path, int error_number);

}  // namespace tolvane
