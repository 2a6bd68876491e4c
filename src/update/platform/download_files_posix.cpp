/*
 * Implements the download's temporary file and folder lock with POSIX descriptors. A DownloadFile
 * is created, written in pieces and then published by a rename; if it is destroyed before that,
 * its file is removed. The lock is a flock on a file that stays in the folder after release.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

struct DownloadLock::State {
    int fd = -1;
    // Closing the descriptor also gives up the flock, so every early exit from try_acquire
    // releases what it took.
    ~State() {
        if (fd >= 0) ::close(fd);
    }
};

DownloadLock::DownloadLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
DownloadLock::~DownloadLock() = default;

std::unique_ptr<DownloadLock> DownloadLock::try_acquire(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / std::string(kFileName);
    auto state = std::make_unique<State>();
    // O_NONBLOCK: a FIFO planted under the name must not hold the download up.
    state->fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (state->fd < 0) throw_io_error(shown(path), errno);
    struct stat info {};
    if (::fstat(state->fd, &info) != 0) throw_io_error(shown(path), errno);
    if (!S_ISREG(info.st_mode)) throw_io_error(shown(path), EINVAL);
    if (::flock(state->fd, LOCK_EX | LOCK_NB) != 0) {
        // Held elsewhere is an expected outcome, reported as null rather than as an exception.
        if (errno == EWOULDBLOCK) return nullptr;
        throw_io_error(shown(path), errno);
    }
    return std::unique_ptr<DownloadLock>(new DownloadLock(std::move(state)));
}

void remove_download_file(const std::filesystem::path& path) {
    struct stat info {};
    // lstat describes a link itself, so a link fails the regular-file test and stays.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

}  // namespace tolvane::platform
