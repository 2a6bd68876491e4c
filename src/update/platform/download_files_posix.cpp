#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "update/platform/download_files.hpp"

namespace tolvane::platform {
namespace {

std::string shown(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

struct DownloadFile::State {
    std::filesystem::path path;
    int fd = -1;
    bool published = false;
};

DownloadFile::DownloadFile(const std::filesystem::path& path) : state_(std::make_unique<State>()) {
    state_->path = path;
    // Exclusive creation fails on anything that is there, a dangling link included; no
    // O_NONBLOCK needed, since a FIFO in the way makes it fail rather than wait.
    state_->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // A throw here skips the destructor, so whatever already stood under the name is not unlinked.
    if (state_->fd < 0) throw_io_error(shown(path), errno);
}

DownloadFile::~DownloadFile() {
    if (state_->fd >= 0) ::close(state_->fd);
    if (!state_->published) ::unlink(state_->path.c_str());
}

void DownloadFile::write(std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(state_->fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) continue;
        // Zero bytes written counts as an I/O error; otherwise the loop could repeat without
        // progress.
        if (written <= 0) throw_io_error(shown(state_->path), written < 0 ? errno : EIO);
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void DownloadFile::publish(const std::filesystem::path& destination, const std::string& shown_destination) {
    struct stat written {};
    // Device and inode are taken while the file is open, for the comparison after the rename.
    if (::fstat(state_->fd, &written) != 0) throw_io_error(shown(state_->path), errno);
    // A mode of 0644 becomes 0744. The fsync comes before the rename so that the final name does
    // not appear ahead of the data.
    if (::fchmod(state_->fd, (written.st_mode & 07777) | S_IXUSR) != 0 || ::fsync(state_->fd) != 0)
        throw_io_error(shown(state_->path), errno);
    const int closed = ::close(state_->fd);
    // Cleared before the result is checked, so the destructor does not close the descriptor a
    // second time.
    state_->fd = -1;
    if (closed != 0) throw_io_error(shown(state_->path), errno);
    if (::rename(state_->path.c_str(), destination.c_str()) != 0) throw_io_error(shown_destination, errno);
    // Set as soon as the rename succeeds: the temporary name is gone, and the destructor must not
    // unlink it.
    state_->published = true;
    // Only the file that was written and verified may carry the installer's name.
    struct stat now {};
    if (::lstat(destination.c_str(), &now) != 0 || now.st_dev != written.st_dev || now.st_ino != written.st_ino) {
        ::unlink(destination.c_str());
        throw_io_error(shown_destination, ESTALE);
    }
}

namespace {

// Whether `fd` is the file that `path` names now.
bool still_named(int fd, const std::filesystem::path& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Removes what is left at the lock's name when it is a stale entry of this user's that
// holds nothing: an empty folder or a link to nothing. False for anything else.
bool remove_stale_entry(const std::filesystem::path& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT;  // gone meanwhile
    if (entry.st_uid != ::geteuid()) return false;
    if (S_ISDIR(entry.st_mode)) return ::rmdir(path.c_str()) == 0;  // refused unless empty
    if (!S_ISLNK(entry.st_mode)) return false;
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 || errno != ENOENT) return false;  // it names something
    return ::unlink(path.c_str()) == 0;
}

// The whole file, for an open file description lock: held by the open file itself (so
// also against other threads of this process), released by the system when it closes,
// and open to a question about it that takes nothing.
struct flock whole_file(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return range;
}

[[noreturn]] void refuse_lock_entry(const std::filesystem::path& path) {
    throw IoError("not a regular file, and not a stale entry that could be replaced: '" + shown(path) + "'");
}

}  // namespace

struct DownloadLock::State {
    std::filesystem::path path;
    int fd = -1;
    ~State() {
        if (fd < 0) return;
        // Removed while still locked (and only when the name is still this file): a
        // process that opened it meanwhile finds, once it holds the lock, that the name is
        // no longer its file and takes a new one.
        if (still_named(fd, path)) ::unlink(path.c_str());
        ::close(fd);
    }
};

DownloadLock::DownloadLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
DownloadLock::~DownloadLock() = default;

std::unique_ptr<DownloadLock> DownloadLock::try_acquire(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / std::string(kFileName);
    bool replaced = false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // O_NONBLOCK: a FIFO planted under the name must not hold the download up.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        const int open_error = errno;
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) != 0) {
            const int stat_error = errno;
            ::close(fd);
            throw_io_error(shown(path), stat_error);
        }
        if (fd < 0 || !S_ISREG(info.st_mode)) {
            if (fd >= 0) ::close(fd);
            // A folder (EISDIR) or a link (ELOOP) at the name, or another kind of file.
            const bool not_a_file = fd >= 0 || open_error == EISDIR || open_error == ELOOP;
            if (!not_a_file) throw_io_error(shown(path), open_error);
            if (replaced || !remove_stale_entry(path)) refuse_lock_entry(path);
            replaced = true;
            continue;
        }
        struct flock whole = whole_file(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
            const int lock_error = errno;
            ::close(fd);
            if (lock_error == EAGAIN || lock_error == EACCES) return nullptr;
            throw_io_error(shown(path), lock_error);
        }
        if (!still_named(fd, path)) {  // its holder removed it as we waited: take the new one
            ::close(fd);
            continue;
        }
        auto state = std::make_unique<State>();
        state->path = path;
        state->fd = fd;
        return std::unique_ptr<DownloadLock>(new DownloadLock(std::move(state)));
    }
    throw IoError("the lock file keeps being replaced: '" + shown(path) + "'");
}

bool DownloadLock::held_elsewhere(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / std::string(kFileName);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // Asks about the lock without taking it, so that looking never keeps a download out.
    struct flock whole = whole_file(F_WRLCK);
    const bool held = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fcntl(fd, F_OFD_GETLK, &whole) == 0 &&
                      whole.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

void remove_download_file(const std::filesystem::path& path) {
    struct stat info {};
    // lstat describes a link itself, so a link fails the regular-file test and stays.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

}  // namespace tolvane::platform
