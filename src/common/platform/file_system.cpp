/*
 * Supplies low-level file operations in two builds, one on the Windows runtime and one on POSIX
 * calls; failures come back as errno values or plain results. On POSIX, create_new_file returns a
 * stream together with an InUseMark, whose flock tells remove_if_abandoned in other processes to
 * leave the file alone. Writing in place goes through open_locked_for_writing, then
 * reserve_file_room, with set_file_length for the final size; that lock ends with the stream.
 */
#include "common/platform/file_system.hpp"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#endif

namespace tolvane::platform {

std::string_view path_file_name(std::string_view path) {
#ifdef _WIN32
    const auto separator = path.find_last_of("/\\");
#else
    const auto separator = path.find_last_of('/');
#endif
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool is_path_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// Opened close-on-exec ("e"; "N" on Windows): programs this one starts never inherit it.
std::FILE* open_stdio_file(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wide_mode(mode, mode + std::strlen(mode));
    wide_mode += L'N';
    return _wfopen(path.c_str(), wide_mode.c_str());
#else
    const std::string close_on_exec_mode = std::string(mode) + 'e';
    return std::fopen(path.c_str(), close_on_exec_mode.c_str());
#endif
}

int seek_stdio_file(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

InUseMark& InUseMark::operator=(InUseMark&& other) noexcept {
    // Moving a mark onto itself must not release it. Clearing the source leaves one owner, so the
    // handle is not closed twice.
    if (this != &other) {
        release();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

#ifdef _WIN32

// Windows keeps a file that is open from being deleted, which is all the marking needed.
void InUseMark::release() noexcept { handle_ = -1; }

CreatedFile create_new_file(const std::filesystem::path& path, const char* mode, unsigned) {
    CreatedFile created;
    const int text = std::strchr(mode, 'b') ? _O_BINARY : _O_TEXT;
    const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_NOINHERIT | text, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        created.error_number = errno ? errno : EIO;
        return created;
    }
    created.file = _fdopen(fd, mode);
    if (!created.file) {
        // Noted before the clean-up calls, which may change errno. The descriptor is closed before
        // the file is deleted, as Windows requires.
        created.error_number = errno ? errno : EIO;
        _close(fd);
        _wunlink(path.c_str());
    }
    return created;
}

std::FILE* open_existing_for_writing(const std::filesystem::path& path, const char* mode, bool) {
    return _wfopen(path.c_str(), std::strchr(mode, 'b') ? L"wbN" : L"wN");
}

// Windows locks are mandatory: the lock keeps other writers out until the file is closed.
std::FILE* open_locked_for_writing(const std::filesystem::path& path) {
    // No _O_TRUNC here: the old bytes must survive until the lock is held.
    const int fd = _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return nullptr;
    OVERLAPPED whole{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    std::FILE* file = nullptr;
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits for its turn. The two MAXDWORD halves form
    // the largest length, so bytes added later are covered too.
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        errno = EACCES;
    } else if ((file = _fdopen(fd, "wb"))) {
        return file;
    }
    const int error_number = errno;
    _close(fd);
    errno = error_number;
    return nullptr;
}

int reserve_file_room(std::FILE*, std::uint64_t) { return 0; }

int set_file_length(std::FILE* file, std::uint64_t length) {
    // Buffered bytes must go out first, or they could be written after the cut and lengthen the
    // file again.
    if (std::fflush(file) != 0) return errno ? errno : EIO;
    return _chsize_s(_fileno(file), static_cast<long long>(length));
}

bool is_seekable(std::FILE* file) {
    return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) == FILE_TYPE_DISK;
}

int write_access_error(const std::filesystem::path& path) { return _waccess(path.c_str(), 2) == 0 ? 0 : errno; }

std::optional<unsigned> permissions_of(const std::filesystem::path&) { return std::nullopt; }

int set_permissions(std::FILE*, unsigned) { return 0; }

int shared_folder_error(const std::filesystem::path&) { return 0; }  // no sticky folders there

void remove_if_abandoned(const std::filesystem::path& path) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)))
        std::filesystem::remove(path, ignored);
}

#else

namespace {

// An empty temporary file may be one whose writer has not marked it yet.
constexpr std::time_t kEmptyFileGraceSeconds = 60;

}  // namespace

// The mark is a lock on a handle of its own, so it outlasts closing the file's stream:
// a temporary file is still marked while it is renamed into place.
void InUseMark::release() noexcept {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
}

CreatedFile create_new_file(const std::filesystem::path& path, const char* mode, unsigned permissions) {
    CreatedFile created;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd < 0) {
        created.error_number = errno;
        return created;
    }
    // The duplicate shares fd's open file description and therefore its flock, which lasts until
    // both descriptors are closed. Closing the stream thus leaves the lock to the mark.
    const int mark = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // fdopen comes last: once it succeeds the stream owns fd, so the failure branch can still
    // close fd itself. The lock is taken before the caller can write a byte.
    if (mark < 0 || ::flock(mark, LOCK_EX) != 0 || !(created.file = ::fdopen(fd, mode))) {
        created.error_number = errno ? errno : EIO;
        ::unlink(path.c_str());
        ::close(fd);
        if (mark >= 0) ::close(mark);
        return created;
    }
    created.mark = InUseMark(mark);
    return created;
}

namespace {

// Takes over fd: the stream owns it on success, and on failure it is closed and fdopen's errno is
// restored for the caller.
std::FILE* stream_or_close(int fd, const char* mode) {
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        const int error_number = errno;
        ::close(fd);
        errno = error_number;
    }
    return file;
}

}  // namespace

std::FILE* open_existing_for_writing(const std::filesystem::path& path, const char* mode, bool follow_link) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
    if (fd < 0) return nullptr;
    return stream_or_close(fd, mode);
}

std::FILE* open_locked_for_writing(const std::filesystem::path& path) {
    // O_NONBLOCK keeps a FIFO that took the file's place from waiting for a reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // The checks run on the open descriptor, not on the path, so they hold for the very file that
    // will be written.
    int error_number = 0;
    if (::fstat(fd, &info) != 0)
        error_number = errno;
    else if (!S_ISREG(info.st_mode))
        error_number = EINVAL;
    else if (::fcntl(fd, F_SETFL, 0) != 0)
        error_number = errno;
    else {
        // A signal may interrupt the wait, so EINTR is retried. F_SETFL has just cleared
        // O_NONBLOCK, so later writes block as usual.
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) error_number = errno;
    }
    // fdopen does not truncate even with "wb", so the old content is still there for the caller.
    if (error_number == 0) return stream_or_close(fd, "wb");
    ::close(fd);
    errno = error_number;
    return nullptr;
}

int reserve_file_room(std::FILE* file, std::uint64_t length) {
    const int fd = ::fileno(file);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    if (length <= static_cast<std::uint64_t>(info.st_size)) return 0;
    // posix_fallocate returns its error number and lengthens the file on success: 1000 bytes with
    // length 5000 become 5000, and after ENOSPC the file is cut back to 1000. A writer that stores
    // fewer bytes must trim the rest with set_file_length.
    const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(length));
    if (reserved == 0 || reserved == EOPNOTSUPP || reserved == EINVAL) return 0;
    (void)!::ftruncate(fd, info.st_size);  // whatever the failed reservation added
    return reserved;
}

int set_file_length(std::FILE* file, std::uint64_t length) {
    if (std::fflush(file) != 0) return errno ? errno : EIO;
    return ::ftruncate(::fileno(file), static_cast<off_t>(length)) == 0 ? 0 : errno;
}

// Asking for the current position moves nothing and fails on a pipe or FIFO.
bool is_seekable(std::FILE* file) { return ::lseek(::fileno(file), 0, SEEK_CUR) >= 0; }

int write_access_error(const std::filesystem::path& path) {
    // Opening without truncation is the one test that every rule takes part in
    // (modes, ACLs, read-only mounts, immutable files); O_NONBLOCK keeps a FIFO from waiting.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

std::optional<unsigned> permissions_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // Masks off the file type and the setuid, setgid and sticky bits: 0104755 becomes 0755.
    return static_cast<unsigned>(info.st_mode & 0777);
}

int set_permissions(std::FILE* file, unsigned permissions) {
    return ::fchmod(::fileno(file), static_cast<mode_t>(permissions)) == 0 ? 0 : errno;
}

int shared_folder_error(const std::filesystem::path& path) {
    struct stat info {};
    struct stat folder_info {};
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    if (::lstat(path.c_str(), &info) != 0) return errno;
    if (::stat(folder.c_str(), &folder_info) != 0) return errno;
    const bool shared = (folder_info.st_mode & S_ISVTX) && (folder_info.st_mode & S_IWOTH);
    // In /tmp with mode 1777 and owner 0, a process of user 1001 may use files of users 1001 and
    // 0, while one of user 1000 gives EACCES.
    if (!shared || info.st_uid == ::geteuid() || info.st_uid == folder_info.st_uid) return 0;
    return EACCES;
}

void remove_if_abandoned(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    // A file with content qualifies at once, since create_new_file takes the lock before handing
    // out the stream. An empty one may be caught between creation and lock, so its age must exceed
    // the grace time: at 60 seconds it stays, at 61 it qualifies.
    const bool candidate = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                           (info.st_size > 0 || std::time(nullptr) - info.st_mtime > kEmptyFileGraceSeconds);
    // LOCK_NB makes a held mark fail here instead of waiting. The kernel drops the lock of a
    // killed process, which is how its file is recognised.
    if (candidate && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Only the very file that was found unmarked: the name may have moved on meanwhile.
        struct stat now {};
        if (::lstat(path.c_str(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino)
            ::unlink(path.c_str());
    }
    ::close(fd);
}

#endif

}  // namespace tolvane::platform
