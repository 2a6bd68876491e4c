#pragma once
// The files of a download in the updates folder, made so that nothing planted there can
// redirect a write or be published in the installer's place: the temporary file is
// created new under its exact name (never through a link, a FIFO or a device), it is
// not handed to programs this one starts, and the lock keeps a second process that
// downloads into the same folder out.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tolvane::platform {

// One download's temporary file, open for writing.
class DownloadFile {
public:
    // Creates `path` new; raises IoError naming it when anything is there already (a
    // link included) or it cannot be made.
    explicit DownloadFile(const std::filesystem::path& path);
    ~DownloadFile();  // closes it and removes it unless it was published
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    // Appends `data`; raises IoError naming the file on failure.
    void write(std::string_view data);
    // Makes the file one its owner may start, closes it and moves this very file to
    // `destination`, replacing whatever is there (a link itself, never what it names).
    // Raises IoError naming `shown` when that fails or the name ends up on another file.
    void publish(const std::filesystem::path& destination, const std::string& shown);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Holds the updates folder's download lock while it lives; released by the system when
// the process ends, however it ends.
class DownloadLock {
public:
    // The lock on `folder` (an existing folder), or none when another download holds it.
    // The lock file is made here and removed again when the lock is released. A stale
    // entry at its name that holds nothing (an empty folder, a link to nothing) is
    // replaced; anything else there raises IoError naming the lock file, as does every
    // other reason the lock cannot be taken.
    static std::unique_ptr<DownloadLock> try_acquire(const std::filesystem::path& folder);
    // Whether a download holds the lock on `folder` now; makes nothing and takes nothing.
    static bool held_elsewhere(const std::filesystem::path& folder);
    ~DownloadLock();
    DownloadLock(const DownloadLock&) = delete;
    DownloadLock& operator=(const DownloadLock&) = delete;

    // The lock file's name in the folder.
    static constexpr std::string_view kFileName = ".download.lock";

private:
    struct State;
    explicit DownloadLock(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Removes the regular file `path` (never a folder or what a link names); missing is fine.
void remove_download_file(const std::filesystem::path& path);

}  // namespace tolvane::platform
