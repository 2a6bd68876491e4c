#include "common/replacing_file.hpp"

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

#include "common/errors.hpp"
#include "common/file_io.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;                   // as the kernel allows in one path
constexpr int kMaxAttempts = 100;               // names taken already, before giving up
constexpr unsigned kNewFilePermissions = 0666;  // narrowed by the umask, as for any new file
constexpr unsigned kPrivatePermissions = 0600;  // a text in the system's temporary folder

// What writing to a path reaches: a file, or a link written through as it is.
struct FollowedPath {
    fs::path path;
    bool through_link = false;
};

// A link's target that is no path but a kernel object ("pipe:[4026]", "socket:[77]"), as
// the links of a process's open files (/dev/stdout) show a pipe.
bool names_no_path(const fs::path& link, const fs::path& target) {
    const std::string text = target.string();
    std::error_code ec;
    return !target.is_absolute() && text.ends_with(']') && text.find(":[") != std::string::npos &&
           !fs::exists(fs::symlink_status(link.parent_path() / target, ec)) && fs::exists(fs::status(link, ec));
}

// The file that writing to `path` reaches: a chain of links at its end is followed, each
// link only where the kernel itself would follow it.
FollowedPath followed_links(fs::path path, const std::string& shown) {
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return {std::move(path)};
        if (const int denied = platform::shared_folder_error(path)) throw_io_error(shown, denied);
        fs::path next = fs::read_symlink(path, ec);
        if (ec) throw_io_error(shown, ec.value());
        if (names_no_path(path, next)) return {std::move(path), true};
        path = next.is_absolute() ? std::move(next) : path.parent_path() / next;
    }
    throw_io_error(shown, ELOOP);
}

// Twelve letters and digits from the system's random source: about 62 bits, so another
// user cannot plant anything under the name in advance.
std::string random_letters() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
    std::string letters(12, ' ');
    for (char& c : letters) c = kAlphabet[pick(source)];
    return letters;
}

bool has_temporary_name(const fs::path& path) {
    const std::u8string name = path.filename().u8string();
    const auto matches = [&](std::string_view part, bool at_start) {
        if (name.size() < part.size()) return false;
        const std::u8string_view piece = at_start ? std::u8string_view(name).substr(0, part.size())
                                                  : std::u8string_view(name).substr(name.size() - part.size());
        return std::equal(piece.begin(), piece.end(), part.begin(), part.end(),
                          [](char8_t a, char b) { return a == static_cast<char8_t>(b); });
    };
    return matches(ReplacingFile::kTemporaryPrefix, true) && matches(ReplacingFile::kTemporarySuffix, false);
}

void remove_abandoned_temporaries(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (has_temporary_name(it->path())) platform::remove_if_abandoned(it->path());
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path, const char* mode) : path_(std::move(path)) {
    FollowedPath followed = followed_links(native_path(path_), path_);
    target_ = std::move(followed.path);
    through_link_ = followed.through_link;
    std::error_code ec;
    const fs::file_status status = fs::status(target_, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) fail(ec.value());
    if (fs::is_directory(status)) fail(EISDIR);
    const bool exists = fs::exists(status);
    if (exists)
        if (const int denied = platform::shared_folder_error(target_)) fail(denied);
    if (through_link_ || (exists && !fs::is_regular_file(status))) {
        open_stream_in_place(mode);
        return;
    }
    if (exists)
        if (const int error_number = platform::write_access_error(target_)) fail(error_number);
    const fs::path folder = target_.parent_path();
    remove_abandoned_temporaries(folder);
    const unsigned permissions =
        exists ? platform::permissions_of(target_).value_or(kNewFilePermissions) : kNewFilePermissions;
    int error_number = 0;
    if (try_create_temporary(folder, mode, permissions, exists, error_number)) return;
    // A folder closed to new files does not keep a writable file from being updated: the
    // text is then made in the system's temporary folder and copied in once complete.
    const int e = error_number;
    if (!exists || !(e == EACCES || e == EPERM || e == EROFS)) fail(e);
    copy_on_commit_ = true;
    const fs::path system_folder = fs::temp_directory_path(ec);
    if (!ec && !system_folder.empty()) {
        remove_abandoned_temporaries(system_folder);
        if (try_create_temporary(system_folder, mode, kPrivatePermissions, false, error_number)) return;
    }
    open_locked_in_place();
}

bool ReplacingFile::try_create_temporary(const fs::path& folder, const char* mode, unsigned permissions,
                                         bool set_exactly, int& error_number) {
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const std::string name = std::string(kTemporaryPrefix) + random_letters() + std::string(kTemporarySuffix);
        fs::path candidate = folder / name;
        platform::CreatedFile created = platform::create_new_file(candidate, mode, permissions);
        if (created.file) {
            file_.reset(created.file);
            if (set_exactly)
                if (const int e = platform::set_permissions(created.file, permissions)) {
                    file_.reset();
                    std::error_code ignored;
                    fs::remove(candidate, ignored);
                    fail(e);
                }
            mark_ = std::move(created.mark);
            interrupt_removal_ = std::make_unique<platform::RemovedOnInterrupt>(candidate);
            temporary_ = std::move(candidate);
            return true;
        }
        error_number = created.error_number;
        if (error_number != EEXIST) return false;
    }
    return false;
}

void ReplacingFile::open_stream_in_place(const char* mode) {
    errno = 0;
    file_.reset(platform::open_existing_for_writing(target_, mode, through_link_));
    if (!file_) fail(errno ? errno : EIO);
}

// Where no temporary file can be made anywhere: the target itself, emptied under the lock.
void ReplacingFile::open_locked_in_place() {
    errno = 0;
    file_.reset(platform::open_locked_for_writing(target_));
    if (!file_) fail(errno ? errno : EIO);
    if (const int e = platform::set_file_length(file_.get(), 0)) fail(e);
}

void ReplacingFile::close_stream() {
    std::FILE* file = file_.release();
    errno = 0;
    int error_number = std::fflush(file) == 0 ? 0 : (errno ? errno : EIO);
    if (std::fclose(file) != 0 && error_number == 0) error_number = errno ? errno : EIO;
    if (error_number != 0) fail(error_number);
}

// The complete text goes into the target under its lock, so that writers in place take
// turns: room for all of it first, then the bytes from the start, then the exact length.
void ReplacingFile::copy_into_place() {
    if (const int denied = platform::shared_folder_error(target_)) fail(denied);  // may have changed hands
    std::error_code ec;
    const std::uint64_t length = fs::file_size(temporary_, ec);
    if (ec) fail(ec.value());
    FileHandle from = open_file(utf8_path_text(temporary_), "rb");
    errno = 0;
    file_.reset(platform::open_locked_for_writing(target_));
    if (!file_) fail(errno ? errno : EIO);
    if (const int e = platform::reserve_file_room(file_.get(), length)) fail(e);
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, from.get())) > 0) write(std::string_view(buffer, got));
    if (std::ferror(from.get())) fail(EIO);
    from.reset();
    if (const int e = platform::set_file_length(file_.get(), length)) fail(e);
    close_stream();  // flushed, and the lock let go
}

void ReplacingFile::fail(int error_number) const { throw_io_error(path_, error_number); }

ReplacingFile::~ReplacingFile() {
    if (finished_) return;
    file_.reset();
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

void ReplacingFile::write(std::string_view data) {
    errno = 0;
    if (std::fwrite(data.data(), 1, data.size(), file_.get()) != data.size()) fail(errno ? errno : EIO);
}

void ReplacingFile::commit() {
    if (finished_) return;
    close_stream();
    if (!temporary_.empty()) {
        if (!copy_on_commit_) {
            // The target may have come into being, or changed hands, while the text was written.
            std::error_code ec;
            if (fs::exists(fs::symlink_status(target_, ec))) {
                if (const int denied = platform::shared_folder_error(target_)) fail(denied);
                if (const int denied = platform::write_access_error(target_)) fail(denied);
            }
            fs::rename(temporary_, target_, ec);
            // A sticky folder lets only a file's owner replace it; the folder owner's writable
            // file is then updated in place, as where no file can be made in the folder.
            if (ec == std::errc::operation_not_permitted || ec == std::errc::permission_denied) {
                if (platform::write_access_error(target_) != 0) fail(ec.value());
                copy_on_commit_ = true;
            } else if (ec) {
                fail(ec.value());
            }
        }
        if (copy_on_commit_) {
            copy_into_place();
            std::error_code ignored;
            fs::remove(temporary_, ignored);
        }
        temporary_.clear();
    }
    finished_ = true;
    interrupt_removal_.reset();
    mark_.release();
}

bool ReplacingFile::seekable() const { return file_ && platform::is_seekable(file_.get()); }

}  // namespace tolvane
