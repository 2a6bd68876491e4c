#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "common/platform/system_error_text.hpp"
#include "update/platform/download_files.hpp"

namespace tolvane::platform {
namespace {

std::string shown(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

[[noreturn]] void fail(const std::string& path, DWORD code = GetLastError()) { throw_windows_error(code, path); }

// Marks the open file for deletion; it goes when its last handle closes.
void delete_on_close(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

struct DownloadFile::State {
    std::filesystem::path path;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool published = false;
};

DownloadFile::DownloadFile(const std::filesystem::path& path) : state_(std::make_unique<State>()) {
    state_->path = path;
    // CREATE_NEW fails on anything that is there, a link included; the default security
    // attributes keep the handle from being inherited; others may read or delete it
    // (closing the window removes it) but not write to it.
    state_->file = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (state_->file == INVALID_HANDLE_VALUE) fail(shown(path));
}

DownloadFile::~DownloadFile() {
    // No handle is left after a successful publish, so there is nothing to close or delete.
    if (state_->file == INVALID_HANDLE_VALUE) return;
    if (!state_->published) delete_on_close(state_->file);
    CloseHandle(state_->file);
}

void DownloadFile::write(std::string_view data) {
    while (!data.empty()) {
        // WriteFile takes a 32-bit length, so data goes out in pieces of at most 1 GiB; 2.5 GiB
        // needs at least three calls.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(state_->file, data.data(), piece, &written, nullptr) || written == 0) fail(shown(state_->path));
        data.remove_prefix(written);
    }
}

void DownloadFile::publish(const std::filesystem::path& destination, const std::string& shown_destination) {
    // Flushed before the rename, so the final name does not appear ahead of the data.
    if (!FlushFileBuffers(state_->file)) fail(shown(state_->path));
    // Renaming through the handle moves this very file, whatever happened to its name.
    const std::wstring target = std::filesystem::absolute(destination).wstring();
    // FILE_RENAME_INFO ends in a one-element name array, so the buffer is enlarged to hold the
    // whole path and its terminator behind the header.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t), 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    // Without a root directory the name must be a full path, which is why the target is made
    // absolute.
    rename->RootDirectory = nullptr;
    // Counted in bytes without the terminator: a path of 20 wchar_t gives 40.
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::wmemcpy(rename->FileName, target.c_str(), target.size() + 1);
    // On failure the handle stays open and unpublished, so the destructor still deletes the
    // temporary file.
    if (!SetFileInformationByHandle(state_->file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
        fail(shown_destination);
    state_->published = true;
    // The exchange leaves the invalid value behind, which keeps the destructor from closing the
    // handle twice.
    CloseHandle(std::exchange(state_->file, INVALID_HANDLE_VALUE));
}

struct DownloadLock::State {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~State() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);  // deletes the lock file
    }
};

namespace {

// Removes what is left at the lock's name when it is a stale entry that holds nothing:
// an empty folder, or a link or junction to nothing. False for anything else.
bool remove_stale_entry(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;  // gone meanwhile
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) && RemoveDirectoryW(path.c_str());  // refused unless empty
    // A link: only when what it names does not exist.
    HANDLE target = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target != INVALID_HANDLE_VALUE) {
        CloseHandle(target);
        return false;
    }
    const DWORD why = GetLastError();
    if (why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND) return false;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
}

[[noreturn]] void refuse_lock_entry(const std::filesystem::path& path) {
    throw IoError("not a regular file, and not a stale entry that could be replaced: '" + shown(path) + "'");
}

}  // namespace

DownloadLock::DownloadLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
DownloadLock::~DownloadLock() = default;

std::unique_ptr<DownloadLock> DownloadLock::try_acquire(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / std::string(kFileName);
    for (bool replaced = false;; replaced = true) {
        // Looked at before it is opened: what is opened is deleted when it closes.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
            if (replaced || !remove_stale_entry(path)) refuse_lock_entry(path);
            continue;
        }
        auto state = std::make_unique<State>();
        // Opened without sharing: a second opener gets a sharing violation until this
        // handle closes, which deletes the file; a link put there meanwhile is opened as
        // itself, never followed.
        state->file =
            CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (state->file == INVALID_HANDLE_VALUE) {
            const DWORD why = GetLastError();
            if (why == ERROR_SHARING_VIOLATION) return nullptr;
            fail(shown(path), why);
        }
        return std::unique_ptr<DownloadLock>(new DownloadLock(std::move(state)));
    }
}

bool DownloadLock::held_elsewhere(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / std::string(kFileName);
    // The holder shares nothing, so an opener that reads is refused while it holds the lock.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

void remove_download_file(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A missing file yields INVALID_FILE_ATTRIBUTES, which has every bit set, so it is compared
    // before the flags are tested.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        DeleteFileW(path.c_str());
}

}  // namespace tolvane::platform
