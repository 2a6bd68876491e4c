#pragma once
// The file system calls whose safe form differs between POSIX and Windows: splitting a
// path, creating a file that nobody could have planted, and recognising temporary files
// that a killed process left behind.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tolvane::platform {

// The final component of `path`: what follows the last separator. Only Windows
// separates at a backslash too; on POSIX it is an ordinary character of a name.
std::string_view path_file_name(std::string_view path);

// Whether `c` separates the components of a path here.
bool is_path_separator(char c);

// std::fopen for a path of any characters (a wide name on Windows); errno tells a failure.
std::FILE* open_stdio_file(const std::filesystem::path& path, const char* mode);

// Moves an open file to byte `offset` of any size; 0 on success, else errno tells.
int seek_stdio_file(std::FILE* file, std::uint64_t offset);

// Marks a file as in use by this process until released or destroyed, so that
// `remove_if_abandoned` in any process leaves it alone.
class InUseMark {
public:
    InUseMark() = default;
    explicit InUseMark(int handle) : handle_(handle) {}
    InUseMark(InUseMark&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    InUseMark& operator=(InUseMark&& other) noexcept;
    ~InUseMark() { release(); }

    void release() noexcept;

private:
    int handle_ = -1;
};

struct CreatedFile {
    std::FILE* file = nullptr;  // owned by the caller; nullptr on failure
    InUseMark mark;
    int error_number = 0;  // errno of the failure
};

// Creates `path` for writing with `mode` ("w" or "wb"): fails with EEXIST when anything
// is there already, a link included, so nothing is ever written through a planted link.
// `permissions` are the POSIX mode bits of the new file, before the umask.
CreatedFile create_new_file(const std::filesystem::path& path, const char* mode, unsigned permissions);

// Opens the existing `path` for writing with `mode`, emptying it, without following a
// final link unless `follow_link`. Returns nullptr with errno set on failure.
std::FILE* open_existing_for_writing(const std::filesystem::path& path, const char* mode, bool follow_link = false);

// 0 when this process may write to the existing file `path`, otherwise the errno
// (EACCES for a read-only file). The file is neither changed nor emptied.
int write_access_error(const std::filesystem::path& path);

// POSIX permission bits of an existing regular file, for a replacement to keep.
std::optional<unsigned> permissions_of(const std::filesystem::path& path);

// Gives the open `file` exactly the POSIX permission bits `permissions`, which the umask
// narrowed when it was created. Returns 0 or the errno.
int set_permissions(std::FILE* file, unsigned permissions);

// 0 when the existing `path` (a link itself, not what it names) may be used as the kernel's
// protections of shared folders allow: in a sticky folder that everybody may write to
// (like /tmp), only what belongs to this user or to the folder's owner. Otherwise EACCES,
// so that nobody can point another user's output at a file of that user's choice, or plant
// a file or FIFO there that receives it.
int shared_folder_error(const std::filesystem::path& path);

// Opens the existing regular file `path` for writing ("wb") without emptying it or
// following a final link, and waits for an exclusive lock on it that lasts until the
// stream is closed, so that two writers in place take turns. Returns nullptr with errno
// set on failure (EINVAL for what is no regular file).
std::FILE* open_locked_for_writing(const std::filesystem::path& path);

// Takes room for `length` bytes in the open `file`, locked as above, before anything is
// written: a full disk then fails (ENOSPC) while the file holds its old bytes, at its old
// length. A file system that keeps no reservations is written as it comes. Returns 0 or
// the errno.
int reserve_file_room(std::FILE* file, std::uint64_t length);

// Makes the open `file` exactly `length` bytes long. Returns 0 or the errno.
int set_file_length(std::FILE* file, std::uint64_t length);

// Whether the open `file` can move to another position (a regular file or a disk) or
// only takes its bytes in order (a FIFO, a pipe, a terminal).
bool is_seekable(std::FILE* file);

// Removes `path` when it is a non-empty regular file of this user that no process marks as
// in use (see InUseMark): a temporary file whose writer was killed. Anything else stays.
void remove_if_abandoned(const std::filesystem::path& path);

}  // namespace tolvane::platform
